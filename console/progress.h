// The status lines of an analysis run below the banner: the bytes of a log read before the scan
// (while it is decompressed, copied or passed over), the scanning count, the sorting notice, the
// report notices with the spinner, and the closing line naming the report.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace zebu {

class ProgressDisplay {
  public:
    ProgressDisplay(Console& console, std::string log_name);

    // Called as the bytes of the log `name` are read before the scan. The line shows only when
    // the reading takes a while, and is then redrawn at a limited rate.
    void ShowBytesRead(const std::string& name, int64_t bytes);
    // The scanning count names the log `name` from now on.
    void SetLogName(const std::string& name);

    // Called for every counted log line. The line is redrawn at a limited rate so that drawing
    // never slows the scan; ShowLineCount(count, true) draws it now (at the end of the scan).
    void ShowLineCount(int64_t count, bool now = false) {
        pending_count_ = count;
        if (now || ++calls_since_check_ >= kCallsBetweenClockChecks) MaybeDraw(now);
    }
    void ShowSorting();
    // The report's notices, the spinner at its start (also when the report starts again).
    void BeginReportDisplay();
    void StepSpinner();
    void ShowFinished();

    int SpinnerStep() const { return spinner_step_; }

  private:
    static constexpr int kCallsBetweenClockChecks = 4096;
    void MaybeDraw(bool now);
    void DrawLineCount();
    void DrawStatus(std::string_view what, const std::string& name, int64_t number,
                    std::string_view after);

    Console& console_;
    std::string log_name_;
    int64_t pending_count_ = 0;
    int calls_since_check_ = 0;
    bool drawn_once_ = false;
    std::chrono::steady_clock::time_point last_draw_{};
    bool reading_started_ = false;
    int status_end_row_ = 0;  // the last row the status line took, 0 when it is not drawn
    int spinner_step_ = 0;
};

}  // namespace zebu
