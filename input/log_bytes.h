// The bytes of one log as they arrive, whatever shape the log comes in. Every shape is read the
// same way, once, from its first byte to its end, as a stream:
//   - a regular file, read where it is, up to the length it had when it was opened (a file whose
//     length reads 0, as under /proc, to its end);
//   - standard input ("-"), a pipe, a FIFO, /dev/fd/N, a character device;
//   - a log compressed with gzip, bzip2, xz or zstd (told by its first bytes, whatever its
//     name), decompressed by the system's program on the way; from a stream, `cat` hands the
//     decompressor what follows the first bytes, which were taken to tell the format;
//   - a ZIP archive, whose one file (or whose file named FD.LOG) unzip gives; unzip needs to
//     seek, so an archive that arrives as a stream is first copied (ReservedCopy);
//   - a log whose lines end in LF alone (told by its first 64 KiB), whose LFs become CR LF on
//     the way.
// A log that is a file (plain, compressed or archived) can be read again from its first byte;
// nothing else can. Failures are thrown as Failure, explained with the log's name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "input/log_format.h"
#include "input/reserved_copy.h"
#include "text/child_process.h"
#include "text/file_io.h"

namespace zebu {

// Receives every byte of a log, in order, as it is read.
class ByteTap {
  public:
    virtual void Take(std::string_view bytes) = 0;

  protected:
    ~ByteTap() = default;
};

// Told how the reading of the logs goes on, for the status line.
class InputObserver {
  public:
    // `bytes` of the log `name` (as typed) have been read so far.
    virtual void BytesRead(const std::string& name, int64_t bytes) = 0;
    // The scan's lines now come from the log `name`.
    virtual void LogStarted(const std::string& name) = 0;

  protected:
    ~InputObserver() = default;
};

class LogBytes {
  public:
    // Opens the log at `path`, the file that the typed name `name` was located as; "-" as the
    // name (and an empty path) is standard input, read from where it stands even when it is a
    // file. Opening a FIFO waits for its writer. Nothing of a stream is read yet; of a regular
    // file the first bytes tell its format now, and a program it needs is looked for.
    static LogBytes Open(const std::string& name, const std::string& path,
                         bool standard_input_closed);
    // Bytes in memory, delivered exactly as they are (tests, fuzzing); `bytes` must outlive the
    // reading.
    static LogBytes FromMemory(std::string name, std::string_view bytes);

    LogBytes(LogBytes&&) noexcept = default;
    LogBytes& operator=(LogBytes&&) = delete;
    ~LogBytes() = default;

    const std::string& Name() const { return name_; }

    // Reads up to `size` bytes (at least 2 of room): what one read gives, 0 only at the end.
    // The first call starts the reading (the format of a stream, a decompressor, the line ends).
    size_t Read(char* buffer, size_t size);
    // True when the log can be read again from its first byte.
    bool CanReadAgain() const { return from_memory_ || regular_ || archive_copy_.has_value(); }
    // Starts over from the first byte. Only when CanReadAgain().
    void ReadAgain();
    // Closes the log and stops what reads it (a decompressor); reading gives nothing more.
    void Close();

    // Bytes delivered so far.
    int64_t Count() const { return count_; }
    void SetTap(ByteTap* tap) { tap_ = tap; }
    void SetObserver(InputObserver* observer) { observer_ = observer; }

  private:
    LogBytes() = default;
    void Start();
    void StartStream();
    void StartUnpacking(int packed_fd);
    void StartUnzip(int archive_fd);
    void StartFeeder(std::string_view first_bytes);
    void StartProgram(const std::vector<std::string>& argv, int input_fd);
    void CopyArchive(std::string_view first_bytes);
    void ReadWindow();
    size_t ReadDecoded(char* buffer, size_t size);
    size_t ReadSource(char* buffer, size_t size);
    size_t ReadUnpacked(char* buffer, size_t size);
    void FinishUnpacking();
    const std::string& Program();

    std::string name_;  // as typed
    std::string path_;  // the file read; empty for standard input
    FileDescriptor fd_;
    bool from_memory_ = false;
    std::string_view memory_;
    bool regular_ = false;  // read at offsets, and again from the start
    int64_t limit_ = -1;    // a plain file's length when opened; -1: to its end
    LogFormat format_ = LogFormat::Plain;
    std::string program_;  // the unpacking program's path
    std::string first_bytes_;
    bool started_ = false;

    std::string window_;  // the first bytes read ahead, delivered first
    size_t window_used_ = 0;
    int64_t offset_ = 0;  // of the next plain byte of a file or of memory

    std::optional<ChildProcess> feeder_;
    std::optional<ChildProcess> unpacker_;
    FileDescriptor unpacked_;
    bool unpacked_ended_ = false;
    std::optional<ReservedCopy> archive_copy_;

    bool lf_alone_ = false;
    LineEndConverter converter_;
    std::string raw_;  // bytes before their line ends are converted
    int64_t count_ = 0;
    ByteTap* tap_ = nullptr;
    InputObserver* observer_ = nullptr;
};

}  // namespace zebu
