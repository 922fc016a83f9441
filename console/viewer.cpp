#include "console/viewer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>

#include "console/cp437.h"
#include "console/terminal.h"
#include "text/failure.h"
#include "text/file_io.h"
#include "text/line_reader.h"

namespace zebu {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr size_t kMinimumCountBuffer = 256;
constexpr size_t kLongestCountedName = 64;
constexpr int kWidestFirstColumn = INT_MAX / 2;  // Right stops here instead of overflowing
constexpr uint8_t kListingForeground = 10;       // light green on black

// Copies the report's bytes as they are. A reader that went away (a pager's "| head") ends the
// copy quietly, as it ends any pager.
void CopyReport(const std::string& path, std::FILE* out) {
    FileDescriptor report = OpenRegularFileForReading(path);
    char block[kCountLinesBufferSize];
    for (size_t got; (got = ReadSome(report.Get(), block, sizeof block, path)) > 0;) {
        if (std::fwrite(block, 1, got, out) != got) {
            if (errno == EPIPE) return;
            ThrowSystemFailure(errno, "standard output");
        }
    }
    if (std::fflush(out) != 0 && errno != EPIPE) ThrowSystemFailure(errno, "standard output");
}

// The report on a terminal that has no keyboard to page with: every line as its glyphs, so that
// no byte of the report reaches the terminal as a control code.
void ShowReportAsGlyphs(const std::string& path, std::FILE* out) {
    LineReader report(LineEnd::kCarriageReturn);
    report.OpenFollowingLinks(path);
    for (std::string_view line; report.ReadLine(line);) {
        std::string shown = Cp437ToUtf8(line) + "\n";
        std::fwrite(shown.data(), 1, shown.size(), out);
    }
    std::fflush(out);
}

// A descriptor of its own for one pass over the report, from byte `offset` on, so that every pass
// reads the file the listing started with.
FileDescriptor ReadingFrom(const FileDescriptor& report, int64_t offset, const std::string& path) {
    FileDescriptor pass(::fcntl(report.Get(), F_DUPFD_CLOEXEC, 0));
    if (pass.Get() < 0) ThrowSystemFailure(errno, path);
    if (::lseek(pass.Get(), static_cast<off_t>(offset), SEEK_SET) < 0)
        ThrowSystemFailure(errno, path);
    return pass;
}

// The listing fills the terminal: the model takes its size (the default 80 x 25 without a
// terminal), and a page is one row less. A resized model starts blank.
void FitToTerminal(Console& console, ReportView& view) {
    TerminalSize size = console.mirror != nullptr ? console.mirror->Size() : TerminalSize{};
    Screen& screen = console.screen;
    if (size.rows != screen.Rows() || size.columns != screen.Columns()) {
        screen.Resize(std::max(size.rows, 2), size.columns);
        screen.Clear();
    }
    view.PageRows = screen.Rows() - 1;
}

// Leaves the viewer: the start-up screen back in the model, the cursor visible, and the terminal
// back on the screen it showed before the program started.
void PutScreenBack(Console& console, const std::vector<Cell>& saved_screen) {
    console.screen.Resize(kScreenRows, kScreenColumns);
    console.screen.RestoreRect(1, 1, kScreenRows, kScreenColumns, saved_screen);
    console.screen.SetCursorVisible(true);
    if (console.mirror == nullptr) return;
    console.mirror->Present(console.screen);  // shows the cursor; the alternate screen is left next
    console.mirror->LeaveAlternateScreen();
}

}  // namespace

int CountLines(const std::string& path, size_t buffer_size) {
    if (path.empty() || path.size() > kLongestCountedName || buffer_size < kMinimumCountBuffer) {
        return -1;
    }
    int64_t carriage_returns = 0;
    bool any_byte = false;
    bool last_is_cr = false;  // of the last byte that is not an LF
    try {
        FileDescriptor file = OpenRegularFileForReading(path);
        std::vector<char> buffer(buffer_size);
        for (size_t got; (got = ReadSome(file.Get(), buffer.data(), buffer.size(), path)) > 0;) {
            any_byte = true;
            for (size_t i = 0; i < got; ++i) {
                char c = buffer[i];
                if (c == kCr) ++carriage_returns;
                if (c != kLf) last_is_cr = c == kCr;
            }
        }
    } catch (const Failure&) {
        return -1;  // counting never reports a failure of its own
    }
    if (!any_byte) return 0;
    int64_t lines = carriage_returns + (last_is_cr ? 0 : 1);
    return static_cast<int>(std::min<int64_t>(lines, INT_MAX));
}

std::vector<int64_t> BuildLineTable(const FileDescriptor& report, const std::string& path) {
    LineReader lines(LineEnd::kCarriageReturn);
    lines.Attach(ReadingFrom(report, 0, path), path);
    std::vector<int64_t> table;
    for (std::string_view line; !lines.AtEnd(); lines.ReadLine(line))
        table.push_back(lines.Offset());
    return table;
}

bool ApplyViewerKey(ReportView& view, int key) {
    const int n = view.LineCount();
    const int top = view.TopLine;
    const int column = view.FirstColumn;
    const int page = view.PageRows;
    switch (key) {
        case key::kEsc:
        case 'X':
        case 'x':
        case 'Q':  // as pagers leave
        case 'q':
            view.Quit = true;
            return false;
        case key::kUp:
            if (top > 1) --view.TopLine;
            break;
        case key::kDown:
            if (top + 1 + (page - 1) <= n) ++view.TopLine;
            break;
        case key::kPageUp:
            view.TopLine = std::max(1, top - page);
            return true;  // shown again even at the top
        case key::kPageDown:
            view.TopLine = top + page <= n ? top + page : std::max(1, n - (page - 1));
            break;
        case key::kHome:
            view.TopLine = 1;
            break;
        case key::kEnd:
            view.TopLine = std::max(1, n - (page - 1));
            break;
        case key::kRight:
            if (column < kWidestFirstColumn) ++view.FirstColumn;
            break;
        case key::kLeft:
            if (column > 1) --view.FirstColumn;
            break;
        default:
            break;
    }
    return view.TopLine != top || view.FirstColumn != column;
}

void ShowReportPage(Screen& screen, const FileDescriptor& report, const std::string& path,
                    const ReportView& view) {
    const uint8_t attribute = screen.Attribute();
    const size_t skipped = static_cast<size_t>(view.FirstColumn - 1);
    const int columns = screen.Columns();
    // The page's lines follow one another in the file: one reader from the top line on, over a
    // duplicate of the report's descriptor, so the listing keeps the file it started with.
    LineReader lines(LineEnd::kCarriageReturn);
    if (view.TopLine <= view.LineCount()) {
        lines.Attach(
            ReadingFrom(report, view.LineTable[static_cast<size_t>(view.TopLine - 1)], path), path);
    }
    for (int row = 1; row <= view.PageRows; ++row) {
        std::string_view text;
        if (view.TopLine + row - 1 > view.LineCount() || !lines.ReadLine(text)) text = {};
        for (int column = 1; column <= columns; ++column) {
            size_t index = skipped + static_cast<size_t>(column - 1);
            auto character = index < text.size() ? static_cast<uint8_t>(text[index]) : uint8_t{' '};
            screen.Put(row, column, Cell{character, attribute});
        }
    }
}

void ListReport(Console& console, const std::string& report_path,
                const std::vector<Cell>& saved_screen) {
    if (CountLines(report_path, kCountLinesBufferSize) <= 0) {
        throw Failure(failure::kSubscriptOutOfRange);  // no line table for an empty report
    }
    FileDescriptor report = OpenRegularFileForReading(report_path);
    ReportView view;
    view.LineTable = BuildLineTable(report, report_path);

    if (console.mirror != nullptr) console.mirror->EnterAlternateScreen();
    KeyReading reading(console.keys);
    Screen& screen = console.screen;
    screen.Clear();
    screen.SetColors(kListingForeground, 0);
    screen.SetCursorVisible(false);
    FitToTerminal(console, view);
    bool show = true;
    while (!view.Quit) {
        if (show) {
            ShowReportPage(screen, report, report_path, view);
            console.Present();
        }
        int key = console.keys != nullptr ? console.keys->ReadKey() : key::kEsc;
        if (key == key::kRedraw) {
            FitToTerminal(console, view);
            show = true;
            continue;
        }
        show = ApplyViewerKey(view, key);
    }
    report = FileDescriptor();
    PutScreenBack(console, saved_screen);
}

int ReportViewer(Console& console, const std::string& report_path,
                 const std::vector<Cell>& saved_screen) {
    if (console.OnTerminal() && console.keys != nullptr) {
        ListReport(console, report_path, saved_screen);
        return 0;
    }
    if (CountLines(report_path, kCountLinesBufferSize) <= 0) {
        throw Failure(failure::kSubscriptOutOfRange);
    }
    // Without a keyboard to page with, the report goes to standard output as a pager's would:
    // unchanged into a pipe or a file, as glyphs onto a terminal.
    if (console.OnTerminal()) {
        ShowReportAsGlyphs(report_path, console.plain_out);
    } else {
        CopyReport(report_path, console.plain_out);
    }
    return 0;
}

}  // namespace zebu
