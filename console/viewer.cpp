#include "console/viewer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>

#include "console/cp437.h"
#include "console/terminal.h"
#include "text/failure.h"

namespace zebu {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr size_t kMinimumCountBuffer = 256;
constexpr size_t kLongestCountedName = 64;
constexpr int kWidestFirstColumn = INT_MAX / 2;  // Right stops here instead of overflowing
constexpr uint8_t kListingForeground = 10;       // light green on black

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenReport(const std::string& path) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) ThrowSystemFailure(errno, path);
    return file;
}

void ThrowIfReadFailed(std::FILE* file, const std::string& path) {
    if (std::ferror(file)) ThrowSystemFailure(errno != 0 ? errno : EIO, path);
}

// Copies the report's bytes as they are. A reader that went away (a pager's "| head") ends the
// copy quietly, as it ends any pager.
void CopyReport(const std::string& path, std::FILE* out) {
    FilePtr report = OpenReport(path);
    char block[kCountLinesBufferSize];
    for (;;) {
        size_t got = std::fread(block, 1, sizeof block, report.get());
        if (got == 0) break;
        if (std::fwrite(block, 1, got, out) != got) {
            if (errno == EPIPE) return;
            ThrowSystemFailure(errno, "");
        }
    }
    ThrowIfReadFailed(report.get(), path);
    if (std::fflush(out) != 0 && errno != EPIPE) ThrowSystemFailure(errno, "");
}

// The report on a terminal that has no keyboard to page with: every line as its glyphs, so that
// no byte of the report reaches the terminal as a control code.
void ShowReportAsGlyphs(const std::string& path, std::FILE* out) {
    FilePtr report = OpenReport(path);
    std::string line;
    auto flush_line = [&] {
        std::string shown = Cp437ToUtf8(line) + "\n";
        std::fwrite(shown.data(), 1, shown.size(), out);
        line.clear();
    };
    for (int c = std::getc(report.get()); c != EOF; c = std::getc(report.get())) {
        if (c != kCr) {
            line.push_back(static_cast<char>(c));
            continue;
        }
        int next = std::getc(report.get());
        if (next != '\n' && next != EOF) std::ungetc(next, report.get());
        flush_line();
    }
    if (!line.empty()) flush_line();
    ThrowIfReadFailed(report.get(), path);
    std::fflush(out);
}

// The bytes of one report line from `start`, up to its CR or the end of the file, but no more
// than `wanted`.
std::string ReadLineStart(std::FILE* report, const std::string& path, int64_t start,
                          size_t wanted) {
    std::string line;
    if (fseeko(report, static_cast<off_t>(start), SEEK_SET) != 0) ThrowSystemFailure(errno, path);
    while (line.size() < wanted) {
        int c = std::getc(report);
        if (c == EOF || c == kCr) break;
        line.push_back(static_cast<char>(c));
    }
    ThrowIfReadFailed(report, path);
    return line;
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
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::vector<char> buffer(buffer_size);
    int64_t carriage_returns = 0;
    bool any_byte = false;
    bool last_is_cr = false;  // of the last byte that is not an LF
    for (;;) {
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return -1;
        }
        if (got == 0) break;
        any_byte = true;
        for (ssize_t i = 0; i < got; ++i) {
            char c = buffer[static_cast<size_t>(i)];
            if (c == kCr) ++carriage_returns;
            if (c != kLf) last_is_cr = c == kCr;
        }
    }
    ::close(fd);
    if (!any_byte) return 0;
    int64_t lines = carriage_returns + (last_is_cr ? 0 : 1);
    return static_cast<int>(std::min<int64_t>(lines, INT_MAX));
}

std::vector<int64_t> BuildLineTable(std::FILE* report, const std::string& path) {
    std::vector<int64_t> table;
    if (fseeko(report, 0, SEEK_SET) != 0) ThrowSystemFailure(errno, path);
    int64_t position = 0;
    bool at_line_start = true;
    bool after_cr = false;
    for (int c = std::getc(report); c != EOF; c = std::getc(report), ++position) {
        if (after_cr && c == kLf) {  // the LF of a CR LF line end
            after_cr = false;
            continue;
        }
        after_cr = false;
        if (at_line_start) {
            table.push_back(position);
            at_line_start = false;
        }
        if (c == kCr) {
            at_line_start = true;
            after_cr = true;
        }
    }
    ThrowIfReadFailed(report, path);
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

void ShowReportPage(Screen& screen, std::FILE* report, const std::string& path,
                    const ReportView& view) {
    const uint8_t attribute = screen.Attribute();
    const size_t skipped = static_cast<size_t>(view.FirstColumn - 1);
    const int columns = screen.Columns();
    for (int row = 1; row <= view.PageRows; ++row) {
        int64_t line = static_cast<int64_t>(view.TopLine) + row - 1;
        std::string text;
        if (line <= view.LineCount()) {
            text = ReadLineStart(report, path, view.LineTable[static_cast<size_t>(line - 1)],
                                 skipped + static_cast<size_t>(columns));
        }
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
    FilePtr report = OpenReport(report_path);
    ReportView view;
    view.LineTable = BuildLineTable(report.get(), report_path);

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
            ShowReportPage(screen, report.get(), report_path, view);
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
    report.reset();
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
