#include "scan/log_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "text/failure.h"
#include "text/file_io.h"

namespace zebu {

namespace {

// Blocks are read sixteen at a time to save system calls; the block rules see 4096-byte blocks.
constexpr int64_t kChunkSize = kLogBlockSize * 16;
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

// Reads up to `want` bytes of the log from 0-based `offset` into the chunk; fewer only at the
// real end of the file (a log that became shorter after its length was taken).
int64_t ReadSource(LogReader& r, int64_t offset, int64_t want) {
    char* into = r.Chunk.data();
    if (r.FromMemory) {
        int64_t size = static_cast<int64_t>(r.MemorySource.size());
        int64_t got = std::clamp<int64_t>(size - offset, 0, want);
        if (got > 0) std::memcpy(into, r.MemorySource.data() + offset, static_cast<size_t>(got));
        return got;
    }
    return static_cast<int64_t>(
        ReadAt(r.Fd.Get(), into, static_cast<size_t>(want), offset, r.Path));
}

// Points Block at `count` bytes of the log from 0-based `offset`; gives how many are there.
int64_t LoadBlock(LogReader& r, int64_t offset, int64_t count) {
    if (offset >= r.ChunkStart && offset + count <= r.ChunkStart + r.ChunkLength) {
        r.Block = r.Chunk.data() + (offset - r.ChunkStart);
        return count;
    }
    int64_t want = std::max(count, std::min(kChunkSize, r.FileLength - offset));
    r.ChunkLength = ReadSource(r, offset, want);
    r.ChunkStart = offset;
    r.Block = r.Chunk.data();
    return std::min(count, r.ChunkLength);
}

bool BlockEndsWithLineEnd(const LogReader& r) {
    return r.BlockSize >= 2 && r.Block[r.BlockSize - 2] == '\r' && r.Block[r.BlockSize - 1] == '\n';
}

void Start(LogReader& r) {
    r.ReaderState = 0;
    if (r.FromMemory) {
        r.FileLength = static_cast<int64_t>(r.MemorySource.size());
    } else {
        struct stat info {};
        if (::fstat(r.Fd.Get(), &info) != 0) ThrowSystemFailure(errno, r.Path);
        r.FileLength = static_cast<int64_t>(info.st_size);
    }
    r.BytesRead = 0;
    r.ReadPosition = 1;
    r.BlockSize = kLogBlockSize;
    r.Block = kNulBlock;
    r.ScanPosition = 1;
    r.Chunk.assign(static_cast<size_t>(kChunkSize + kLineEndRoom), '\0');
    r.ChunkStart = 0;
    r.ChunkLength = 0;
}

// Reads the next block; a last block without a CR LF at its end gets one.
void LoadNextBlock(LogReader& r) {
    if (r.BlockSize + r.ReadPosition > r.FileLength)
        r.BlockSize = r.FileLength - r.ReadPosition + 1;
    int64_t got = LoadBlock(r, r.ReadPosition - 1, r.BlockSize);
    if (got < r.BlockSize) {  // the log is shorter now than when its length was taken
        r.BlockSize = got;
        r.FileLength = r.ReadPosition - 1 + got;
    }
    r.BytesRead += r.BlockSize;
    r.ReadPosition += r.BlockSize;
    if (r.BytesRead == r.FileLength && !BlockEndsWithLineEnd(r)) {
        char* end = r.Chunk.data() + (r.Block - r.Chunk.data()) + r.BlockSize;
        end[0] = '\r';
        end[1] = '\n';
        r.BlockSize += 2;
    }
}

// No line end is left in the block: the rest of the block is carried over and the next block
// read. Gives the line that ends in the new block (or in a later one, for a line longer than a
// block).
//
// A block that begins with NUL drops the unfinished line at its end; this is also how the very
// first call, whose block is all NUL, starts with nothing carried over. A line longer than a
// block is the exception: it is delivered whole, whatever its blocks begin with.
std::string_view Refill(LogReader& r) {
    r.Carried.clear();
    const bool first_call = r.BytesRead == 0;
    bool droppable = r.BlockSize > 0 && r.Block[0] == '\0';
    if (!first_call && r.ScanPosition <= r.BlockSize) {
        r.Carried.assign(r.Block + r.ScanPosition - 1,
                         static_cast<size_t>(r.BlockSize - r.ScanPosition + 1));
    }
    for (;;) {
        LoadNextBlock(r);
        if (droppable && !r.Carried.empty() && r.Carried.back() == '\r') {
            r.Carried.clear();  // a line of at most a block, ended by the CR LF cut at the edge
        }
        if (!r.Carried.empty() && r.Carried.back() == '\r') {
            // The line end was cut between the blocks: the LF at column 1 is skipped.
            r.Carried.pop_back();
            r.BreakPosition = 0;
            return r.Carried;
        }
        int64_t line_end = FindLineEnd(r, 1);
        if (line_end != 0) {
            const auto continuation = static_cast<size_t>(line_end - 1);
            if (droppable && r.Carried.size() + continuation <= kLogBlockSize) r.Carried.clear();
            r.BreakPosition = line_end;
            if (r.Carried.empty()) return {r.Block, continuation};
            r.Carried.append(r.Block, continuation);
            return r.Carried;
        }
        // No line end in the whole block: a line longer than a block, kept whole.
        droppable = false;
        r.Carried.append(r.Block, static_cast<size_t>(r.BlockSize));
    }
}

}  // namespace

void LogReader::Open(const std::string& path) {
    Close();
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) ThrowSystemFailure(errno, path);
    Fd = std::move(fd);
    Path = path;
    FromMemory = false;
    ReaderState = 1;
    BlockSize = kLogBlockSize;
}

void LogReader::OpenBytes(std::string_view bytes) {
    Close();
    MemorySource = bytes;
    FromMemory = true;
    ReaderState = 1;
    BlockSize = kLogBlockSize;
}

void LogReader::Close() {
    Fd = FileDescriptor();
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
    if (r.BytesRead == r.FileLength && r.BreakPosition == r.BlockSize - 1) {
        r.Block = kNulBlock;  // emptied: nothing is read from it any more
        r.BlockSize = 0;
        r.ReaderState = -1;
    }
    return line;
}

}  // namespace zebu
