#include "console/progress.h"

#include <string_view>
#include <utility>

#include "text/format.h"

namespace zebu {

namespace {

constexpr int kStatusColumn = 15;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// The spinner frames; the glyph stands in column 26. Frame 1 has no trailing blank.
// Views, so that stepping through them, which every record of a part does, measures nothing.
constexpr std::string_view kSpinnerFrames[] = {"Working    |", "Working    / ", "Working    - ",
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
    DrawStatus("Scanning ", log_name_, pending_count_, "");
}

void ProgressDisplay::ShowBytesRead(const std::string& name, int64_t bytes) {
    auto clock = std::chrono::steady_clock::now();
    if (!reading_started_) {
        // A log read at once shows no count: the first draw waits a redraw interval.
        reading_started_ = true;
        last_draw_ = clock;
        return;
    }
    if (clock - last_draw_ < kRedrawInterval) return;
    last_draw_ = clock;
    DrawStatus("Reading ", name, bytes, "bytes");
}

void ProgressDisplay::SetLogName(const std::string& name) {
    if (name == log_name_) return;
    log_name_ = name;
    drawn_once_ = false;  // the new name shows at the next count
}

// The status line at row 12, column 15: `what`, the log's name, " :", the number and `after`.
// What an earlier, longer status line left on its rows is cleared first.
void ProgressDisplay::DrawStatus(std::string_view what, const std::string& name, int64_t number,
                                 std::string_view after) {
    Screen& screen = console_.screen;
    for (int row = 12; row <= status_end_row_; ++row) {
        const int from = row == 12 ? kStatusColumn : 1;
        screen.MoveCursor(row, from);
        screen.Write(std::string(static_cast<size_t>(kScreenColumns - from + 1), ' '));
    }
    screen.MoveCursor(12, kStatusColumn);
    screen.Write(what);
    screen.Write(name);
    screen.Write(" :");
    screen.WriteNumber(FreeFormat(number));
    screen.Write(after);
    status_end_row_ = screen.CursorRow();
    screen.EndLine();
    console_.Present();
}

void ProgressDisplay::ShowSorting() {
    console_.screen.MoveCursor(13, kStatusColumn);
    console_.screen.WriteLine("Sorting...");
    console_.Present();
}

void ProgressDisplay::BeginReportDisplay() {
    spinner_step_ = 0;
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
