#include "console/progress.h"

#include <utility>

#include "text/format.h"

namespace zebu {

namespace {

constexpr int kStatusColumn = 15;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// The spinner frames; the glyph stands in column 26. Frame 1 has no trailing blank.
constexpr const char* kSpinnerFrames[] = {"Working    |", "Working    / ", "Working    - ",
                                          "Working    \\ "};

}  // namespace

ProgressDisplay::ProgressDisplay(Console& console, std::string log_name)
    : console_(console), log_name_(std::move(log_name)) {}

void ProgressDisplay::MaybeDraw(bool now) {
    calls_since_check_ = 0;
    auto clock = std::chrono::steady_clock::now();
    if (!now && drawn_once_ && clock - last_draw_ < kRedrawInterval) return;
    last_draw_ = clock;
    drawn_once_ = true;
    DrawLineCount();
}

void ProgressDisplay::DrawLineCount() {
    Screen& screen = console_.screen;
    screen.MoveCursor(12, kStatusColumn);
    screen.Write("Scanning ");
    screen.Write(log_name_);
    screen.Write(" :");
    screen.WriteNumber(FreeFormat(pending_count_));
    screen.EndLine();
    console_.Present();
}

void ProgressDisplay::ShowSorting() {
    console_.screen.MoveCursor(13, kStatusColumn);
    console_.screen.WriteLine("Sorting...");
    console_.Present();
}

void ProgressDisplay::BeginReportDisplay() {
    Screen& screen = console_.screen;
    screen.SetScrollRegion(14, 23);
    screen.Clear();
    screen.MoveCursor(14, kStatusColumn);
    screen.WriteLine("Creating output report.....");
    screen.MoveCursor(15, kStatusColumn);
    screen.Write("Working    ");
    screen.ResetScrollRegion();
    console_.Present();
}

void ProgressDisplay::StepSpinner() {
    if (++spinner_step_ > 4) spinner_step_ = 1;
    console_.screen.MoveCursor(15, kStatusColumn);
    console_.screen.WriteLine(kSpinnerFrames[spinner_step_ - 1]);
    if (!console_.OnTerminal()) return;
    auto clock = std::chrono::steady_clock::now();
    if (clock - last_draw_ < kRedrawInterval) return;
    last_draw_ = clock;
    console_.Present();
}

void ProgressDisplay::ShowFinished() {
    Screen& screen = console_.screen;
    screen.MoveCursor(16, kStatusColumn);
    screen.Write("Finished Output: ");
    screen.SetColors(15, 0);
    screen.Write("ZEBURpt.Txt");
    screen.EndLine();
    screen.SetColors(7, 0);
    if (console_.OnTerminal()) {
        console_.Present();
    } else if (console_.plain_out != nullptr) {
        std::fputs("Finished Output: ZEBURpt.Txt\n", console_.plain_out);
        std::fflush(console_.plain_out);
    }
}

}  // namespace zebu
