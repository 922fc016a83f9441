// A copy of what must be read again but cannot be read twice where it comes from (a pipe, a
// log piped in compressed). It has no name on disk, so nothing is left of it however the run
// ends, and it lives in the current directory, whose file system it never takes below a reserve:
// 5% of the file system's size or 1 GiB, whichever is smaller, checked before every write.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/file_io.h"

namespace zebu {

// The free space a copy leaves on a file system of `total_bytes`.
uint64_t CopyReserve(uint64_t total_bytes);

// True when writing `bytes` more leaves at least the reserve of a file system of `total_bytes`
// with `available_bytes` free.
bool LeavesTheReserve(uint64_t total_bytes, uint64_t available_bytes, uint64_t bytes);

class ReservedCopy {
  public:
    // A copy for the log `log_name` (as typed), which its failures name.
    explicit ReservedCopy(std::string log_name);
    ReservedCopy(ReservedCopy&&) = default;
    ReservedCopy& operator=(ReservedCopy&&) = default;

    // Appends `bytes`, through a buffer. A write that would break the reserve, or that fails,
    // is a failure naming the log and the reason.
    void Append(std::string_view bytes);
    // Writes what the buffer holds.
    void Flush();
    // The copy's descriptor, at the position the last write left.
    int Fd() const { return fd_.Get(); }
    int64_t Size() const { return size_ + static_cast<int64_t>(buffer_.size()); }
    const std::string& LogName() const { return log_name_; }

  private:
    void Write(std::string_view bytes);

    std::string log_name_;
    FileDescriptor fd_;
    std::string buffer_;
    int64_t size_ = 0;
};

}  // namespace zebu
