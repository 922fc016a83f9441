#include "input/log_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zebu {

namespace {

// Sixteen blocks are asked of the source at a time to save system calls; the block rules see
// 4096-byte blocks.
constexpr int64_t kReadSize = kLogBlockSize * 16;
// The chunk holds what was left of the last read (less than a block and a byte) and one read.
constexpr int64_t kChunkCapacity = kReadSize + kLogBlockSize + 1;
constexpr int64_t kLineEndRoom = 2;  // for the CR LF added to a last block without one

// The block before the first read: NUL bytes, by which the first call is recognised.
constexpr char kNulBlock[kLogBlockSize] = {};

// The column of the first CR LF in the block at or after `from_column`, 0 when there is none.
int64_t FindLineEnd(const LogReader& r, int64_t from_column) {
    const char* block = r.Block;
    const int64_t size = r.BlockSize;
    int64_t i = from_column - 1;
#ifdef __SSE2__
    // Sixteen positions at a time while each has a byte after it inside the block.
    const __m128i carriage_return = _mm_set1_epi8('\r');
    for (; i + 17 <= size; i += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
        for (auto mask =
                 static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, carriage_return)));
             mask != 0; mask &= mask - 1) {
            int64_t at = i + __builtin_ctz(mask);
            if (block[at + 1] == '\n') return at + 1;
        }
    }
#endif
    while (i + 1 < size) {
        const void* cr = std::memchr(block + i, '\r', static_cast<size_t>(size - 1 - i));
        if (cr == nullptr) return 0;
        int64_t at = static_cast<const char*>(cr) - block;
        if (block[at + 1] == '\n') return at + 1;
        i = at + 1;
    }
    return 0;
}

// Makes `want` bytes from NextByte available in the chunk, or as many as the log has left.
void ReadAhead(LogReader& r, int64_t want) {
    if (r.ChunkEnd - r.NextByte >= want || r.SourceEnded) return;
    const int64_t held = r.ChunkEnd - r.NextByte;
    std::memmove(r.Chunk.data(), r.Chunk.data() + r.NextByte, static_cast<size_t>(held));
    r.ChunkEnd = held;
    r.NextByte = 0;
    while (r.ChunkEnd < want) {
        size_t got = r.Source->Read(r.Chunk.data() + r.ChunkEnd,
                                    static_cast<size_t>(kChunkCapacity - r.ChunkEnd));
        if (got == 0) {
            r.SourceEnded = true;
            return;
        }
        r.ChunkEnd += static_cast<int64_t>(got);
    }
}

bool BlockEndsWithLineEnd(const LogReader& r) {
    return r.BlockSize >= 2 && r.Block[r.BlockSize - 2] == '\r' && r.Block[r.BlockSize - 1] == '\n';
}

void Start(LogReader& r) {
    r.ReaderState = 0;
    r.BytesRead = 0;
    r.BlockSize = kLogBlockSize;
    r.Block = kNulBlock;
    r.ScanPosition = 1;
    r.Chunk.assign(static_cast<size_t>(kChunkCapacity + kLineEndRoom), '\0');
    r.ChunkEnd = 0;
    r.NextByte = 0;
    r.SourceEnded = false;
    r.LastBlock = false;
}

// Reads the next block: 4096 bytes, or what is left of the log. The last block gets a CR LF at
// its end when it has none.
void LoadNextBlock(LogReader& r) {
    ReadAhead(r, kLogBlockSize + 1);
    char* block = r.Chunk.data() + r.NextByte;
    r.Block = block;
    r.BlockSize = std::min(r.ChunkEnd - r.NextByte, kLogBlockSize);
    r.NextByte += r.BlockSize;
    r.BytesRead += r.BlockSize;
    r.LastBlock = r.SourceEnded && r.NextByte == r.ChunkEnd;
    if (r.LastBlock && !BlockEndsWithLineEnd(r)) {
        block[r.BlockSize] = '\r';
        block[r.BlockSize + 1] = '\n';
        r.BlockSize += 2;
    }
}

// Appends `count` bytes to the carried text as far as a line may be kept. Its room grows by
// powers of two up to exactly kMaxLogLine.
void Carry(LogReader& r, const char* bytes, size_t count) {
    const size_t kept = std::min(count, kMaxLogLine - std::min(r.Carried.size(), kMaxLogLine));
    const size_t needed = r.Carried.size() + kept;
    if (needed > r.Carried.capacity()) {
        size_t room = kLogBlockSize;
        while (room < needed) room *= 2;
        r.Carried.reserve(std::min(room, kMaxLogLine));
    }
    r.Carried.append(bytes, kept);
}

// The carried text as the line of `length` bytes it begins: its first kMaxLogLine bytes at most.
std::string_view CarriedLine(LogReader& r, int64_t length) {
    const auto delivered = std::min(static_cast<size_t>(length), kMaxLogLine);
    r.SkippedBytes += length - static_cast<int64_t>(delivered);
    r.Carried.resize(delivered);
    return r.Carried;
}

// No line end is left in the block: the rest of the block is carried over and the next block
// read. Gives the line that ends in the new block (or in a later one, for a line longer than a
// block).
//
// A block that begins with NUL drops the unfinished line at its end; this is also how the very
// first call, whose block is all NUL, starts with nothing carried over. A line longer than a
// block is the exception: it is delivered whole, whatever its blocks begin with. The carried
// text keeps at most kMaxLogLine bytes of a line; `length` counts them all, and whether the line
// so far ends with CR is known of its last byte even when that byte is not kept.
std::string_view Refill(LogReader& r) {
    r.Carried.clear();
    const bool first_call = r.BytesRead == 0;
    bool droppable = r.BlockSize > 0 && r.Block[0] == '\0';
    int64_t length = 0;
    bool ends_with_cr = false;
    if (!first_call && r.ScanPosition <= r.BlockSize) {
        length = r.BlockSize - r.ScanPosition + 1;
        Carry(r, r.Block + r.ScanPosition - 1, static_cast<size_t>(length));
        ends_with_cr = r.Block[r.BlockSize - 1] == '\r';
    }
    for (;;) {
        LoadNextBlock(r);
        if (droppable && ends_with_cr) {
            // A line of at most a block, ended by the CR LF cut at the edge.
            r.Carried.clear();
            length = 0;
            ends_with_cr = false;
        }
        if (ends_with_cr) {
            // The line end was cut between the blocks: the LF at column 1 is skipped.
            r.BreakPosition = 0;
            return CarriedLine(r, length - 1);
        }
        int64_t line_end = FindLineEnd(r, 1);
        if (line_end != 0) {
            const int64_t continuation = line_end - 1;
            if (droppable && length + continuation <= kLogBlockSize) {
                r.Carried.clear();
                length = 0;
            }
            r.BreakPosition = line_end;
            if (length == 0) return {r.Block, static_cast<size_t>(continuation)};
            Carry(r, r.Block, static_cast<size_t>(continuation));
            return CarriedLine(r, length + continuation);
        }
        // No line end in the whole block: a line longer than a block, kept whole.
        droppable = false;
        Carry(r, r.Block, static_cast<size_t>(r.BlockSize));
        length += r.BlockSize;
        ends_with_cr = r.Block[r.BlockSize - 1] == '\r';
    }
}

}  // namespace

void LogReader::Attach(LogBytes& bytes) {
    Close();
    Source = &bytes;
    ReaderState = 1;
    BlockSize = kLogBlockSize;
    SkippedBytes = 0;
}

void LogReader::OpenBytes(std::string_view bytes) {
    auto source = std::make_unique<LogBytes>(LogBytes::FromMemory("", bytes));
    Attach(*source);
    OwnSource = std::move(source);
}

void LogReader::Close() {
    Source = nullptr;
    OwnSource.reset();
    Chunk = {};
    Carried = {};
    Block = kNulBlock;
}

std::string_view ReadLogLine(LogReader& r) {
    if (r.ReaderState == -1) return {};
    if (r.ReaderState == 1) Start(r);
    std::string_view line;
    int64_t line_end = FindLineEnd(r, r.ScanPosition);
    if (line_end != 0) {
        r.BreakPosition = line_end;
        line = {r.Block + r.ScanPosition - 1, static_cast<size_t>(line_end - r.ScanPosition)};
    } else {
        line = Refill(r);
    }
    r.ScanPosition = r.BreakPosition + 2;
    if (r.LastBlock && r.BreakPosition == r.BlockSize - 1) {
        r.Block = kNulBlock;  // emptied: nothing is read from it any more
        r.BlockSize = 0;
        r.ReaderState = -1;
    }
    return line;
}

}  // namespace zebu
