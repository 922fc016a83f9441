// Lines of the program's own files (work files, sorted copies, the report), read through one
// buffer over a file descriptor. Each line is handed out as a view into the buffer when it lies
// there whole, so reading costs no allocation per line; a line that crosses the end of the buffer
// is gathered in a scratch text. The rule of what ends a line is a parameter: the readers of these
// files genuinely differ in what they make of a lone CR, a lone LF, NUL and Ctrl-Z.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/file_io.h"

namespace zebu {

enum class LineEnd {
    // Text files read back by the analyzer (the work files): a line is every byte up to the next
    // CR, and the CR and one LF right after it are consumed with it. An LF that does not follow
    // a CR stays in the line, and so does a CR right after such an LF. NUL bytes are dropped. A
    // Ctrl-Z (0x1A) ends the file wherever it stands.
    kText,
    // The report as the viewer and the splitter take it: every CR ends a line, and one LF right
    // after it is consumed with it. Every other byte belongs to the line (a lone LF, NUL and
    // Ctrl-Z included); a last line without a CR is a line all the same.
    kCarriageReturn,
    // Whole lines as the sort sees them: a line ends at LF; every other byte belongs to it. A last
    // line without an LF is a line all the same.
    kLineFeed,
};

// The bytes that end a text line (LineEnd::kText) or need a decision of their own in it: CR, LF,
// NUL and Ctrl-Z.
inline constexpr std::array<bool, 256> kSpecialInTextLine = [] {
    std::array<bool, 256> special{};
    for (unsigned char c : {'\r', '\n', '\0', '\x1A'}) special[c] = true;
    return special;
}();

inline bool IsSpecialInTextLine(char c) {
    return kSpecialInTextLine[static_cast<unsigned char>(c)];
}

// A file that another process may still be writing (a sorted copy while its sort runs). A reader
// that meets its end asks for more, and reads on until the writer has ended.
class FileBeingWritten {
  public:
    virtual ~FileBeingWritten() = default;
    // Called by the reader at the end of what is written: waits a moment (never long) while the
    // writer runs and gives true; false once the writer has ended, when everything it wrote is
    // there to read.
    virtual bool WaitForMore() = 0;
};

class LineReader {
  public:
    static constexpr size_t kDefaultBufferSize = 64 * 1024;

    explicit LineReader(LineEnd rule, size_t buffer_size = kDefaultBufferSize);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Opens a file the program wrote itself (a link or a FIFO under its name is refused).
    void Open(const std::string& path);
    // Opens any regular file, following links.
    void OpenFollowingLinks(const std::string& path);
    // Reads from a descriptor that is already open, from its current position; `path` names it
    // in failures.
    void Attach(FileDescriptor fd, std::string path);
    // Reads the open file as `writer` writes it: its end is the end only once the writer has
    // ended. `writer` must outlive the reading.
    void Follow(FileBeingWritten* writer) { writer_ = writer; }
    // Stops following, from any thread: a reading at the end of what is written takes it as the
    // end. For a reading thread that is about to be stopped.
    void StopFollowing() { stop_following_ = true; }
    bool IsOpen() const { return fd_.Get() >= 0; }
    void Close() { fd_ = FileDescriptor(); }
    const std::string& Path() const { return path_; }

    // True when no line is left.
    bool AtEnd() { return Peek() < 0; }
    // The next line without its line end; the view is valid until the next call that reads.
    // False when no line is left.
    bool ReadLine(std::string_view& line);
    // Where the next line begins: the count of bytes consumed from the start of the reading.
    int64_t Offset() const { return buffer_start_ + static_cast<int64_t>(pos_); }

    // Byte access for readers that take lines apart themselves (comma-separated items). The next
    // byte, or -1 at the end of the text (with kText also at a Ctrl-Z).
    int Peek() {
        if (pos_ < end_ && !(rule_ == LineEnd::kText && buffer_[pos_] == kCtrlZ))
            return static_cast<unsigned char>(buffer_[pos_]);
        return PeekAtBufferEnd();
    }
    int Get() {
        int c = Peek();
        if (c >= 0) ++pos_;
        return c;
    }
    // The bytes read ahead and not consumed yet (possibly none; Peek() reads more). With kText a
    // Ctrl-Z among them still ends the text: the caller stops at it and asks Peek().
    std::string_view Buffered() const { return {buffer_.data() + pos_, end_ - pos_}; }
    // Consumes `count` bytes of Buffered().
    void Skip(size_t count) { pos_ += count; }

  private:
    static constexpr char kCtrlZ = '\x1A';

    int PeekAtBufferEnd();
    bool Fill();
    bool ReadTextLine(std::string_view& line);
    bool ReadCarriageReturnLine(std::string_view& line);
    bool ReadLineFeedLine(std::string_view& line);
    // Gathers the bytes up to the next `end` into the scratch text, across reads, and consumes
    // that byte; false when the text ended first.
    bool GatherUntil(char end);
    void Start(FileDescriptor fd, std::string path);

    LineEnd rule_;
    FileDescriptor fd_;
    std::string path_;
    std::vector<char> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
    int64_t buffer_start_ = 0;  // bytes consumed before the buffer's first byte
    bool ended_ = false;        // end of file (or, with kText, a Ctrl-Z) met
    FileBeingWritten* writer_ = nullptr;  // still writing the file, while it is followed
    std::atomic<bool> stop_following_{false};
    std::string scratch_;       // a line that crosses the end of the buffer
};

}  // namespace zebu
