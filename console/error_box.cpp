/*
 * Shows a fatal error on the console: ErrorText turns an error number into its message through a
 * table, and ShowErrorBox draws the banner and a framed box centred on the trimmed message.
 * LinesBelowTheBox lays out extra lines from row 15, column 24; on a terminal it converts them to
 * code page 437, lets only the first one wrap, and stops with a count of the lines left when space
 * runs out. ShowFailure leaves any alternate screen, draws the box and those lines, and then
 * either presents the screen or writes the message and lines to the plain error stream.
 */
#include "console/error_box.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "console/banner.h"
#include "console/cp437.h"
#include "console/terminal.h"
#include "text/format.h"
#include "text/program_info.h"

namespace zebu {

namespace {

struct MessageRow {
    int number;
    const char* message;
};

// The search is linear, and a number that is not listed gives "Unknown error".
constexpr MessageRow kMessages[] = {
    {2, "Syntax error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {10, "Duplicate definition"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {19, "No RESUME"},
    {20, "RESUME without error"},
    {24, "Device Timeout"},
    {25, "Device Fault"},
    {27, "Out of paper"},
    {39, "CASE ELSE expected"},
    {40, "Variable required"},
    {50, "FIELD overflow"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {56, "FIELD Statement active"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad Record Length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Media error"},
    {73, "Advanced feature unavailable"},
    {74, "Rename accross disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
};

constexpr int kBoxTop = 9;
constexpr int kMaxMessage = 75;

constexpr int kFirstLineRow = 15;
constexpr int kLinesColumn = 24;
constexpr int kLastLineRow = 23;
// With 80 columns this is 57 cells.
constexpr size_t kRowWidth = kScreenColumns - kLinesColumn + 1;  // from column 24 to the edge

// How many rows a text written from column 24 takes.
int RowsTaken(size_t length) {
    if (length <= kRowWidth) return 1;
    // For example, length 138 needs 1 + (81+79)/80 = 3 rows, while 137 (57+80) fits in 2.
    return 1 + static_cast<int>((length - kRowWidth + kScreenColumns - 1) / kScreenColumns);
}

std::string WithVisibleControlBytes(std::string text) {
    for (char& c : text) {
        auto byte = static_cast<unsigned char>(c);
        // Control bytes and DEL become '?', so the plain output carries no raw control codes.
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return text;
}

// The message as the box shows it: trimmed, odd length from 9 to 75.
std::string BoxedMessage(std::string_view message) {
    std::string text(TrimRight(TrimLeft(message)));
    // The length is made odd, and padding one blank on each side keeps it odd, so a 4-character
    // message grows to 5, then 7, then 9; the 75 limit is odd as well.
    if (text.size() % 2 == 0) text += ' ';
    while (text.size() < 9) text = ' ' + text + ' ';
    if (text.size() > kMaxMessage) text.resize(kMaxMessage);
    return text;
}

}  // namespace

std::string ErrorText(int number) {
    for (const auto& row : kMessages) {
        if (row.number == number) return row.message;
    }
    return "Unknown error";
}

void ShowErrorBox(Console& console, std::string_view message) {
    std::string text = BoxedMessage(message);
    const int n = static_cast<int>(text.size());
    // For n = 9 the box spans columns 34 to 46, and for n = 75 it spans columns 1 to 79, since the
    // frame is n+4 cells wide.
    const int left = 38 - n / 2;
    Screen& screen = console.screen;
    screen.ResetScrollRegion();
    ShowBanner(console);
    screen.SetColors(15, 0);
    screen.MoveCursor(6, 10);
    screen.Write("Darn.  I think we just blew it!");

    // The bar is two cells wider than the text, which leaves one blank on each side of the text
    // written at left+2.
    const std::string bar(static_cast<size_t>(n + 2), '\xCD');
    const std::string inside(static_cast<size_t>(n + 2), ' ');
    screen.SetColors(12, 4);
    screen.MoveCursor(kBoxTop, left);
    screen.Write("\xC9" + bar + "\xBB");
    for (int row = kBoxTop + 1; row <= kBoxTop + 2; ++row) {
        screen.MoveCursor(row, left);
        screen.Write("\xBA" + inside + "\xBA");
    }
    screen.MoveCursor(kBoxTop + 3, left);
    screen.Write("\xC8" + bar + "\xBC");

    screen.SetColors(11, 4);
    // This label is fixed at columns 36 to 44; the minimum text width of 9 gives an interior from
    // columns 35 to 45, which holds it.
    screen.MoveCursor(kBoxTop + 1, 36);
    screen.Write("* ERROR *");
    screen.SetColors(14, 4);
    screen.MoveCursor(kBoxTop + 2, left + 2);
    screen.Write(text);
    screen.SetColors(7, 0);
}

std::vector<BelowBoxLine> LinesBelowTheBox(const std::vector<std::string>& texts,
                                           bool on_terminal) {
    std::vector<BelowBoxLine> lines;
    int row = kFirstLineRow;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Off the terminal, every text gets its own row with no conversion, wrapping or row limit.
        if (!on_terminal) {
            lines.push_back({row++, kLinesColumn, WithVisibleControlBytes(texts[i])});
            continue;
        }
        std::string text = Utf8ToCp437(texts[i]);
        // Only the first line may wrap; the later ones are cut to a single row.
        if (i > 0) text.resize(std::min(text.size(), kRowWidth));
        const int next_row = row + RowsTaken(text.size());
        const bool is_last = i + 1 == texts.size();
        // A line that is not the last leaves a row for the next one.
        if (next_row - 1 > kLastLineRow || (!is_last && next_row > kLastLineRow)) {
            lines.push_back(
                {row, kLinesColumn, "  ... and " + std::to_string(texts.size() - i) + " more"});
            break;
        }
        lines.push_back({row, kLinesColumn, std::move(text)});
        row = next_row;
    }
    return lines;
}

void ShowFailure(Console& console, int number, const std::vector<BelowBoxLine>& lines,
                 const std::string& path) {
    // The alternate screen is left first, so the box appears on the normal screen.
    if (console.mirror != nullptr && console.mirror->InAlternateScreen()) {
        console.mirror->LeaveAlternateScreen();
    }
    console.Beep();
    ShowErrorBox(console, ErrorText(number));
    Screen& screen = console.screen;
    for (const BelowBoxLine& line : lines) {
        screen.SetColors(line.foreground, line.background);
        screen.MoveCursor(line.row, line.column);
        screen.WriteLine(line.text);
    }
    // On a terminal the drawn screen is the whole report; only otherwise do the message and lines
    // also go to plain_err.
    if (console.OnTerminal()) {
        console.Present();
        return;
    }
    std::string message = ErrorText(number);
    // The path is appended only when one is given.
    if (!path.empty()) message += ": " + path;
    WriteErrorLine(console.plain_err, kZebuProgram, message);
    for (const BelowBoxLine& line : lines)
        WriteErrorLine(console.plain_err, kZebuProgram, line.text);
}

}  // namespace zebu
