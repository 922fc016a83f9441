// Text files as every stage writes and reads them: code page 437 bytes, CR LF line ends, a
// current column on output, comma-separated items and whole lines on input. Every error of the
// operating system becomes a Failure with its number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/file_io.h"
#include "text/line_reader.h"

namespace zebu {

// Output channel to a file. Create() makes the file fresh: whatever stood under the name is
// replaced, never written through. CreateForPublishing() writes an output as a PendingFile (no
// name beside the file it will replace); Publish() then puts it in place alone, or
// TakeForPublishing() hands it to the OutputSet that publishes the run's outputs together. An
// output that is never published leaves nothing behind.
class TextWriter {
  public:
    TextWriter() = default;
    explicit TextWriter(const std::string& path) { Create(path); }
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;
    ~TextWriter();  // closes without reporting errors: call Close() to see them

    void Create(const std::string& path);
    void CreateForPublishing(const std::string& final_path);
    bool IsOpen() const { return fd_ >= 0; }
    // The file's name as failures give it (an output's final name).
    const std::string& Path() const { return path_; }

    // Writes bytes as they are. A byte from 0x20 up advances the column, CR sets it back to 1,
    // other control bytes leave it unchanged.
    void Write(std::string_view text);
    // Writes bytes as they are, keeping no count of columns: for an output that never asks for
    // its column (the page, the data for scripts, the records of the work files).
    void WriteBlock(std::string_view bytes) { Append(bytes); }
    void EndLine();  // CR LF
    void WriteLine(std::string_view text) {
        Write(text);
        EndLine();
    }
    // Brings the output to `column` (1-based); past it, a new line is started first.
    void TabToColumn(int column);
    void WriteBlanks(int count);
    int Column() const { return column_; }

    void Flush();
    // Writes out what is buffered and ends the writing; a file made by Create() is closed.
    void Close();
    // Closes the output and puts it in place of its file, alone.
    void Publish();
    // Closes the output and hands it over for publishing with others.
    PendingFile TakeForPublishing();
    // Drops what was written, unpublished, and closes: the output's file stays as it was.
    void Discard();
    // True while an output waits to be published.
    bool AwaitsPublishing() const { return unpublished_.has_value(); }

  private:
    void Append(std::string_view bytes);
    void Start(int fd, std::string path);
    void StartWritingBack();

    FileDescriptor owned_;                    // the file made by Create()
    std::optional<PendingFile> unpublished_;  // the output not yet published
    int fd_ = -1;                             // where the bytes go while writing
    std::string path_;
    std::string buffer_;
    int column_ = 1;
    int64_t written_ = 0;       // bytes written to the file
    int64_t written_back_ = 0;  // of them, handed to the disk before the sync
};

// The kinds of numeric item a reader can ask for; a value outside the kind's range fails with
// number 6 ("Overflow").
enum class NumberKind { Int16, Int32, Int64 };

// Input channel from a text file, read under the text line rules (LineEnd::kText): a Ctrl-Z
// (0x1A) ends the text wherever it stands.
class TextReader {
  public:
    TextReader() = default;
    // Opens a file the program wrote itself (a link or a FIFO under its name is refused).
    explicit TextReader(const std::string& path) { Open(path); }
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    void Open(const std::string& path) { input_.Open(path); }
    // Opens any regular file, following links (the log for the period pre-pass).
    void OpenFollowingLinks(const std::string& path) { input_.OpenFollowingLinks(path); }
    // Reads the open file as `writer` writes it (LineReader::Follow, StopFollowing).
    void Follow(FileBeingWritten* writer) { input_.Follow(writer); }
    void StopFollowing() { input_.StopFollowing(); }
    bool IsOpen() const { return input_.IsOpen(); }
    void Close() { input_.Close(); }

    // True when no character is left or the next one is a Ctrl-Z.
    bool AtEndOfFile() { return input_.AtEnd(); }
    // Every character up to the next CR; the CR and one LF after it are consumed.
    std::string ReadTextLine();
    // One comma-separated text item (quoted or not); the line end is one more separator. The
    // view is valid until the next read: an item in its common shape is not copied at all.
    std::string_view ReadTextItemView();
    std::string ReadTextItem() { return std::string(ReadTextItemView()); }
    // One comma-separated numeric item read as a whole number of the given kind.
    int64_t ReadIntegerItem(NumberKind kind = NumberKind::Int64);
    // One comma-separated numeric item read as a single-precision value.
    float ReadSingleItem();

  private:
    enum class ItemKind { kText, kNumber };
    bool TakeItemInPlace(ItemKind kind, std::string_view& item);
    bool TakePlainIntegerInPlace(int64_t& value);
    [[gnu::noinline]] int64_t ReadOtherIntegerItem(NumberKind kind);
    std::string_view ReadNumberText();
    void SkipBlanks();
    void ConsumeItemEnd();

    LineReader input_{LineEnd::kText};
    std::string item_;  // an item gathered byte by byte
};

}  // namespace zebu
