// The start of the report period: the date of the log's first day header and the time stamp of
// the line after it, found by a pre-pass over the log before the scan.
#pragma once

#include <string>

namespace zebu {

inline constexpr const char* kNoStartTime = "NO START TIME";

// Reads the log as a text file up to its first line holding "---". Gives "date time", or
// "NO START TIME" when there is no such line or the log ends with it or right after the line
// that follows it. `last_line_read` receives the last line read (the scan's first previous line).
std::string FindPeriodStart(const std::string& log_name, std::string& last_line_read);

}  // namespace zebu
