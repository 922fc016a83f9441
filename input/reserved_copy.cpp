/*
 * Copies log bytes into an unnamed file in the current directory and refuses any write that would
 * leave less free space than a reserve. Append gathers small pieces in a 256 KiB buffer, and bytes
 * stay there until Flush or a later Append pushes them out. Write checks the file system's free
 * space before each write and adds what it writes to size_. Any failure throws a Failure that
 * names the log.
 */
#include "input/reserved_copy.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "input/log_name.h"
#include "text/failure.h"

namespace zebu {

namespace {

constexpr uint64_t kMaxReserve = uint64_t{1} << 30;  // 1 GiB
// The reserve is total / 20, capped at kMaxReserve: 10 GiB gives 512 MiB, and 100 GiB gives 5 GiB,
// capped to 1 GiB.
constexpr uint64_t kReserveShare = 20;  // 5%
constexpr size_t kBufferSize = 256 * 1024;
constexpr uint64_t kMegabyte = 1024 * 1024;

std::string Megabytes(uint64_t bytes) {
    // This rounds up, so 1 byte shows as "1 MB" and 1,048,577 bytes as "2 MB".
    return std::to_string((bytes + kMegabyte - 1) / kMegabyte) + " MB";
}

[[noreturn]] void CannotCopy(const std::string& log_name, int number, const std::string& why) {
    throw Failure::Explained(
        number, {"Unable to copy " + ShownLogName(log_name) + " to read it again:", why});
}

}  // namespace

uint64_t CopyReserve(uint64_t total_bytes) {
    return std::min(total_bytes / kReserveShare, kMaxReserve);
}

bool LeavesTheReserve(uint64_t total_bytes, uint64_t available_bytes, uint64_t bytes) {
    // Testing available_bytes >= bytes first keeps the unsigned subtraction from wrapping around.
    return available_bytes >= bytes && available_bytes - bytes >= CopyReserve(total_bytes);
}

ReservedCopy::ReservedCopy(std::string log_name)
    : log_name_(std::move(log_name)), fd_(CreateUnnamedFile(".")) {
    buffer_.reserve(kBufferSize);
}

void ReservedCopy::Append(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kBufferSize) Flush();
    // Pieces at least as large as the buffer are written directly instead of being copied into it
    // first.
    if (bytes.size() >= kBufferSize) {
        Write(bytes);
    } else {
        buffer_.append(bytes);
    }
}

void ReservedCopy::Flush() {
    if (buffer_.empty()) return;
    Write(buffer_);
    buffer_.clear();
}

void ReservedCopy::Write(std::string_view bytes) {
    struct statvfs file_system {};
    if (::fstatvfs(fd_.Get(), &file_system) != 0) {
        CannotCopy(log_name_, FailureNumberForError(errno), std::strerror(errno));
    }
    const uint64_t unit = file_system.f_frsize;
    const uint64_t total = uint64_t{file_system.f_blocks} * unit;
    if (!LeavesTheReserve(total, uint64_t{file_system.f_bavail} * unit, bytes.size())) {
        CannotCopy(log_name_, failure::kDiskFull,
                   "the current directory would have less than " + Megabytes(CopyReserve(total)) +
                       " free");
    }
    while (!bytes.empty()) {
        ssize_t written = ::write(fd_.Get(), bytes.data(), bytes.size());
        if (written < 0) {
            // A write interrupted by a signal is retried, and a partial write only advances past
            // what was written.
            if (errno == EINTR) continue;
            CannotCopy(log_name_, FailureNumberForError(errno), std::strerror(errno));
        }
        bytes.remove_prefix(static_cast<size_t>(written));
        size_ += written;
    }
}

}  // namespace zebu
