// The block-wise log reader. The log is read as raw bytes in blocks of 4096; each line is cut out
// of the block in memory, and only the pair CR LF ends a line (a lone CR or LF, a NUL or a Ctrl-Z
// is an ordinary byte). The rules of the block algorithm decide some odd cases and are kept as
// they are: the first call is recognised by a NUL block, a block that begins with NUL drops the
// unfinished line at its end, a CR as the last byte of a block ends the line and the first byte
// of the next block is skipped, and a last line without a line end gets one.
//
// A line longer than a block is delivered whole: blocks without a line end join the carried text
// until one comes, whatever their first byte, and a line of more than a block that began in a
// block beginning with NUL keeps that beginning. Memory is bounded by the longest line, not by
// the size of the log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/file_io.h"

namespace zebu {

inline constexpr int64_t kLogBlockSize = 4096;

struct LogReader {
    // 1 = not started, 0 = reading, -1 = exhausted (the last line has been delivered).
    int ReaderState = 1;
    int64_t BlockSize = kLogBlockSize;
    int64_t FileLength = 0;  // taken at the first read
    int64_t BytesRead = 0;
    int64_t ReadPosition = 1;   // 1-based position of the next read
    int64_t ScanPosition = 1;   // column of the block where the next line begins
    int64_t BreakPosition = 0;  // column of the CR LF that ended the last line, 0 at a block edge

    LogReader() = default;
    LogReader(const LogReader&) = delete;
    LogReader& operator=(const LogReader&) = delete;

    // Opens the log at `path` as raw bytes; a failure to open becomes a Failure with its number.
    void Open(const std::string& path);
    // Reads the log from bytes in memory (tests and fuzzing); `bytes` must outlive the reading.
    void OpenBytes(std::string_view bytes);
    void Close();
    bool Exhausted() const { return ReaderState == -1; }

    // Internal: where the bytes come from and the block in memory.
    FileDescriptor Fd;
    std::string Path;
    std::string_view MemorySource;
    bool FromMemory = false;
    std::vector<char> Chunk;  // several blocks read at once, with room for an added CR LF
    int64_t ChunkStart = 0;   // 0-based file offset of Chunk[0]
    int64_t ChunkLength = 0;
    const char* Block = nullptr;  // the current block (BlockSize bytes)
    std::string Carried;          // text carried over from one block to the next
};

// The next line of the log, without its CR LF. The view is valid until the next call. Must not be
// called once the reader is exhausted (it then gives an empty line).
std::string_view ReadLogLine(LogReader& reader);

}  // namespace zebu
