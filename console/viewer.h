// The report viewer: lists the report on the screen a page at a time, with the paging and
// scrolling keys, then puts the screen back as it was when the program started. A page is the
// terminal's height less one row (24 lines on 80 x 25, and without a terminal) and as wide as
// the terminal; it follows the terminal when it is resized.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "text/file_io.h"

namespace zebu {

inline constexpr size_t kCountLinesBufferSize = 4096;
inline constexpr int kViewerRows = 24;  // a page on 80 x 25: the viewer never writes row 25

// Counts the lines of a file: its CR bytes, plus one when its last byte (LF bytes at the very end
// left aside) is not a CR. 0 for an empty file; -1 when the name is empty or longer than 64
// characters, when the file cannot be read, or when `buffer_size` is below 256. Never throws.
int CountLines(const std::string& path, size_t buffer_size);

// The viewer's position in the report.
struct ReportView {
    std::vector<int64_t> LineTable;  // file offset (from 0) of the first byte of each line
    int TopLine = 1;                 // the report line shown on screen row 1
    int FirstColumn = 1;             // the report column shown in screen column 1
    bool Quit = false;
    int PageRows = kViewerRows;  // report lines a page shows: the screen's rows less one

    int LineCount() const { return static_cast<int>(LineTable.size()); }
};

// The start of every line of the report open on `report`: a line ends at CR, and one LF right
// after the CR belongs to its line end; a last line without CR counts too.
std::vector<int64_t> BuildLineTable(const FileDescriptor& report, const std::string& path);

// Applies one key of the viewer's table, paging by PageRows. True when the view changed and the
// page must be shown again; keys that change nothing give false, and so does the quit key (which
// sets Quit).
bool ApplyViewerKey(ReportView& view, int key);

// Draws rows 1 to PageRows of the page in the current colours: row r shows report line
// TopLine + r - 1 from column FirstColumn on, cut or padded to the screen's width; rows past the
// end stay blank.
void ShowReportPage(Screen& screen, const FileDescriptor& report, const std::string& path,
                    const ReportView& view);

// The listing on the screen model: clears the screen, shows pages in light green on black and
// follows the keys until Esc, X, x, Q or q; then the model gets `saved_screen` back (rows 1 to 25,
// columns 1 to 80) and the cursor is made visible. With a mirror, the model takes the terminal's
// size while the listing runs (again after each key::kRedraw), and the listing is shown on the
// terminal's alternate screen (entered here unless it already is), which is left at the end.
void ListReport(Console& console, const std::string& report_path,
                const std::vector<Cell>& saved_screen);

// Lists the report and returns the exit status (0). On a terminal the listing is shown on the
// terminal's alternate screen (entered here unless it already is); when the viewer is left, the
// model gets `saved_screen` back (rows 1 to 25, columns 1 to 80), the cursor is made visible and
// the alternate screen is left, so that the terminal shows what it showed before the program
// started. Nothing may be presented on the terminal after that. Without a terminal the report's
// bytes are copied unchanged to the plain output. An empty or unreadable report is failure 9;
// errors while reading it are failures with their numbers.
int ReportViewer(Console& console, const std::string& report_path,
                 const std::vector<Cell>& saved_screen);

}  // namespace zebu
