// The start of the report period: the date of the first day header of the logs and the time
// stamp of the line after it, found by a pre-pass over the logs' text lines before the scan.
#pragma once

#include <string>
#include <string_view>

#include "input/log_lines.h"

namespace zebu {

inline constexpr const char* kNoStartTime = "NO START TIME";

// Takes the pre-pass's lines up to the first one holding "---" and the line after it. The start
// is "date time"; "NO START TIME" when no line holds "---", or the logs end with it or right
// after the line that follows it.
class PeriodStartSearch final : public PrePassLines {
  public:
    bool Take(std::string_view line, bool last) override;

    std::string Result() const { return result_.empty() ? kNoStartTime : result_; }
    // The last line read (the scan's first previous line).
    const std::string& LastLineRead() const { return last_line_read_; }

  private:
    bool header_found_ = false;
    std::string date_;
    std::string result_;
    std::string last_line_read_;
};

// Runs the pre-pass over `lines`. Gives the start; `last_line_read` receives the last line read.
std::string FindPeriodStart(LogLines& lines, std::string& last_line_read);

}  // namespace zebu
