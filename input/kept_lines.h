// The scanner's lines that were read while the start-time pre-pass still needed the log, kept
// for the scan: in memory while they are few (the common case: the first day header is at the
// log's start), beyond kKeptInMemory bytes in a ReservedCopy. Read back once, in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/reserved_copy.h"

namespace zebu {

inline constexpr size_t kKeptInMemory = 4 * 1024 * 1024;

class KeptLines {
  public:
    // Appends `line`, a line of the log numbered `log`.
    void Add(size_t log, std::string_view line);
    bool Empty() const { return count_ == 0; }
    // Bytes held in memory.
    size_t MemoryBytes() const { return memory_.size(); }
    bool IsCopied() const { return copy_.has_value(); }
    // Moves what memory holds into a copy made for the log `log_name`, where every later line
    // goes too.
    void MoveToCopy(const std::string& log_name);
    // Forgets every line.
    void Clear();

    // The next line and the log it belongs to; false when none is left. The view is valid until
    // the next call.
    bool Next(size_t& log, std::string_view& line);

  private:
    void ReadCopy(char* into, size_t count);

    std::string memory_;  // records: 4 bytes of length, 4 of log number, the line
    std::optional<ReservedCopy> copy_;
    int64_t count_ = 0;   // lines not read back yet
    bool reading_ = false;
    size_t memory_read_ = 0;
    std::vector<char> buffer_;  // of the copy, as it is read back
    size_t buffer_at_ = 0;
    size_t buffer_end_ = 0;
    std::string line_;
};

}  // namespace zebu
