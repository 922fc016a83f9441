// The block-wise log reader. The log is read as raw bytes in blocks of 4096; each line is cut out
// of the block in memory, and only the pair CR LF ends a line (a lone CR or LF, a NUL or a Ctrl-Z
// is an ordinary byte). The rules of the block algorithm decide some odd cases and are kept as
// they are: the first call is recognised by a NUL block, a block that begins with NUL drops the
// unfinished line at its end, a CR as the last byte of a block ends the line and the first byte
// of the next block is skipped, and a last line without a line end gets one.
//
// The bytes come from a LogBytes, as a stream: a block is the last one when nothing follows it,
// which the reader knows by reading ahead. So a log gives the same lines whether it is a file
// or arrives through a pipe.
//
// A line longer than a block is delivered whole: blocks without a line end join the carried text
// until one comes, whatever their first byte, and a line of more than a block that began in a
// block beginning with NUL keeps that beginning. Of a line longer than kMaxLogLine only the first
// kMaxLogLine bytes are delivered; the rest is skipped (counted in SkippedBytes, never stored),
// so memory stays small whatever the log holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input/log_bytes.h"

namespace zebu {

inline constexpr int64_t kLogBlockSize = 4096;
inline constexpr size_t kMaxLogLine = 1024 * 1024;

struct LogReader {
    // 1 = not started, 0 = reading, -1 = exhausted (the last line has been delivered).
    int ReaderState = 1;
    int64_t BlockSize = kLogBlockSize;
    int64_t BytesRead = 0;
    int64_t ScanPosition = 1;   // column of the block where the next line begins
    int64_t BreakPosition = 0;  // column of the CR LF that ended the last line, 0 at a block edge
    int64_t SkippedBytes = 0;   // of lines longer than kMaxLogLine, beyond their first part

    LogReader() = default;
    LogReader(const LogReader&) = delete;
    LogReader& operator=(const LogReader&) = delete;

    // Reads the log from the first byte `bytes` gives; `bytes` must outlive the reading.
    void Attach(LogBytes& bytes);
    // Reads the log from bytes in memory (tests and fuzzing); `bytes` must outlive the reading.
    void OpenBytes(std::string_view bytes);
    // Lets go of the log and of the reader's memory.
    void Close();
    bool Exhausted() const { return ReaderState == -1; }

    // Internal: where the bytes come from and the block in memory.
    LogBytes* Source = nullptr;
    std::unique_ptr<LogBytes> OwnSource;  // bytes in memory
    std::vector<char> Chunk;              // bytes read ahead, with room for an added CR LF
    int64_t ChunkEnd = 0;                 // bytes held in Chunk
    int64_t NextByte = 0;                 // index in Chunk of the next block's first byte
    bool SourceEnded = false;             // nothing more comes after ChunkEnd
    bool LastBlock = false;               // the current block is the log's last
    const char* Block = nullptr;          // the current block (BlockSize bytes)
    std::string Carried;                  // text carried over from one block to the next
};

// The next line of the log, without its CR LF. The view is valid until the next call. Must not be
// called once the reader is exhausted (it then gives an empty line).
std::string_view ReadLogLine(LogReader& reader);

}  // namespace zebu
