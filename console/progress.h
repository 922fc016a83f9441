// The status lines of an analysis run below the banner: the scanning count, the sorting notice,
// the report notices with the spinner, and the closing line naming the report.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "console/console.h"

namespace zebu {

class ProgressDisplay {
  public:
    ProgressDisplay(Console& console, std::string log_name);

    // Called for every counted log line. The line is redrawn at a limited rate so that drawing
    // never slows the scan; ShowLineCount(count, true) draws it now (at the end of the scan).
    void ShowLineCount(int64_t count, bool now = false) {
        pending_count_ = count;
        if (now || ++calls_since_check_ >= kCallsBetweenClockChecks) MaybeDraw(now);
    }
    void ShowSorting();
    void BeginReportDisplay();
    void StepSpinner();
    void ShowFinished();

    int SpinnerStep() const { return spinner_step_; }

  private:
    static constexpr int kCallsBetweenClockChecks = 4096;
    void MaybeDraw(bool now);
    void DrawLineCount();

    Console& console_;
    std::string log_name_;
    int64_t pending_count_ = 0;
    int calls_since_check_ = 0;
    bool drawn_once_ = false;
    std::chrono::steady_clock::time_point last_draw_{};
    int spinner_step_ = 0;
};

}  // namespace zebu
