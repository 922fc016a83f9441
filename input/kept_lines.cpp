/*
 * Keeps lines as records, an 8-byte header of line length and log number, each a uint32_t copied
 * in native byte order, followed by the line's bytes. Add appends records to memory_ until
 * MoveToCopy moves them into a ReservedCopy, where every later record goes. Next reads them back
 * in the order added: from memory by advancing memory_read_, or from the copy, which on the first
 * read is flushed and rewound and then read through a 64 KiB buffer. count_ alone tells when
 * reading is over, so no end record is written.
 */
#include "input/kept_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/failure.h"
#include "text/file_io.h"

namespace zebu {

namespace {

constexpr size_t kHeaderSize = 8;
constexpr size_t kCopyBufferSize = 64 * 1024;

void PutNumber(char* into, uint32_t value) {
    std::memcpy(into, &value, sizeof value);
}

uint32_t GetNumber(const char* from) {
    uint32_t value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

}  // namespace

void KeptLines::Add(size_t log, std::string_view line) {
    char header[kHeaderSize];
    PutNumber(header, static_cast<uint32_t>(line.size()));
    PutNumber(header + 4, static_cast<uint32_t>(log));
    if (copy_) {
        copy_->Append(std::string_view(header, kHeaderSize));
        copy_->Append(line);
    } else {
        memory_.append(header, kHeaderSize);
        memory_.append(line);
    }
    ++count_;
}

void KeptLines::MoveToCopy(const std::string& log_name) {
    // The memory records go first so the copy keeps the order; swapping with an empty string frees
    // memory_'s storage, which clear() might keep.
    copy_.emplace(log_name);
    copy_->Append(memory_);
    std::string().swap(memory_);
}

void KeptLines::Clear() {
    // Swaps with empty objects so the storage itself is freed, not only emptied.
    std::string().swap(memory_);
    copy_.reset();
    count_ = 0;
    reading_ = false;
    memory_read_ = 0;
    std::vector<char>().swap(buffer_);
    buffer_at_ = buffer_end_ = 0;
    std::string().swap(line_);
}

// Fills exactly `count` bytes, refilling the buffer from the copy each time it is used up, so a
// record split across two fills is joined; a read that gives no bytes before `count` is met throws
// kInputPastEnd.
void KeptLines::ReadCopy(char* into, size_t count) {
    while (count > 0) {
        if (buffer_at_ == buffer_end_) {
            buffer_at_ = 0;
            buffer_end_ = ReadSome(copy_->Fd(), buffer_.data(), buffer_.size(), copy_->LogName());
            if (buffer_end_ == 0) throw Failure(failure::kInputPastEnd);
        }
        size_t n = std::min(count, buffer_end_ - buffer_at_);
        std::memcpy(into, buffer_.data() + buffer_at_, n);
        buffer_at_ += n;
        into += n;
        count -= n;
    }
}

bool KeptLines::Next(size_t& log, std::string_view& line) {
    if (count_ == 0) return false;
    --count_;
    if (!copy_) {
        // No copy is made: the view points into memory_, which nothing changes while lines are
        // read back.
        const char* record = memory_.data() + memory_read_;
        const uint32_t length = GetNumber(record);
        log = GetNumber(record + 4);
        line = std::string_view(record + kHeaderSize, length);
        memory_read_ += kHeaderSize + length;
        return true;
    }
    // On the first read from the copy, appends still buffered are flushed so the file holds every
    // record, the offset left at the end by appending is set back to 0, and only then is the read
    // buffer allocated.
    if (!reading_) {
        reading_ = true;
        copy_->Flush();
        if (::lseek(copy_->Fd(), 0, SEEK_SET) < 0) ThrowSystemFailure(errno);
        buffer_.resize(kCopyBufferSize);
    }
    char header[kHeaderSize];
    ReadCopy(header, kHeaderSize);
    log = GetNumber(header + 4);
    // line_ is reused for each line and the view points into it, which is why it lasts only until
    // the next call.
    line_.resize(GetNumber(header));
    ReadCopy(line_.data(), line_.size());
    line = line_;
    return true;
}

}  // namespace zebu
