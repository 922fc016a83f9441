/*
 * Checks the report viewer against files written into a short-named scratch directory. CountLines
 * and BuildLineTable are checked on raw bytes, and every paging key's limits are checked on a bare
 * ReportView. The whole listing is driven by scripted keys: RunListing appends Esc and snapshots
 * each trimmed screen row whenever a key is awaited, so pages[i] is the page shown before key i.
 * The terminal tests give the mirror a pseudo-terminal and resize it while a kRedraw key is
 * awaited. They then scan the collected bytes for raw control bytes and for the alternate-screen
 * and cursor sequences.
 */
#include "console/viewer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/terminal.h"
#include "console/test_pty.h"
#include "text/failure.h"

namespace zebu {
namespace {

// A scratch directory with a short path: CountLines refuses names longer than 64 characters.
class ScratchDir {
  public:
    ScratchDir() {
        // mkdtemp replaces the six X with a new directory's name; the 14-character path plus
        // "/ZEBURpt.Txt" makes 26 characters, well under CountLines' limit of 64.
        char pattern[] = "/tmp/zv-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    // Removes the directory together with every file written into it.
    ~ScratchDir() { std::filesystem::remove_all(path_); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::string path = path_ + "/" + name;
        // Binary mode keeps CR and LF bytes as given, and the temporary stream is closed at the
        // end of the statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

  private:
    std::string path_;
};

// Line `number` of a numbered report: "Line 1 " padded with dots to `width` columns.
std::string ReportLine(int number, size_t width = 76) {
    std::string line = "Line " + std::to_string(number) + " ";
    line.resize(width, '.');
    return line;
}

// A report of `count` CR LF lines "Line 1", "Line 2", ... each padded to `width` columns.
std::string NumberedReport(int count, size_t width = 76) {
    std::string report;
    // Each line is followed by CR LF, so 100 lines of 76 columns make 7800 bytes.
    for (int i = 1; i <= count; ++i) report += ReportLine(i, width) + "\r\n";
    return report;
}

std::string Trimmed(std::string text) {
    // For a row of nothing but spaces, find_last_not_of gives npos, and npos + 1 wraps to 0, so
    // the whole row is erased; a blank screen row is therefore recorded as "".
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

TEST(CountLines, CountsCarriageReturnsAndAnUnendedLastLine) {
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        int expected;
    };
    std::string big(5000, 'x');
    // One CR plus the final 'x', which is not a CR, counts 2 lines even though the CR lands in the
    // last byte of the first 4096-byte read.
    big[4095] = '\r';  // a line end on the last byte of the first block
    const std::vector<Case> cases = {
        {"empty file", "", 0},
        {"CR LF line ends", "a\r\nb\r\n", 2},
        {"last line without CR", "a\r\nb", 2},
        {"LF bytes at the very end are left aside", "a\r\nb\r\n\n\n", 2},
        {"bare CR line ends", "a\rb\r", 2},
        {"no CR at all", "abc", 1},
        {"one empty line", "\r\n", 1},
        {"only LF bytes", "\n\n", 1},
        {"CR on a block boundary", big, 2},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same f.txt. "only LF bytes" gives 1 because bytes were read
        // but no CR ever set last_is_cr; "LF bytes at the very end" gives 2 because trailing LFs
        // leave last_is_cr as the final CR set it.
        EXPECT_EQ(CountLines(dir.Write("f.txt", c.bytes), kCountLinesBufferSize), c.expected)
            << c.name;
    }
    std::string report = dir.Write("r.txt", "a\r\n");
    EXPECT_EQ(CountLines(report, 256), 1);
    // 256 is the smallest buffer accepted; 255 is refused before the file is opened.
    EXPECT_EQ(CountLines(report, 255), -1) << "buffer below 256 bytes";
    EXPECT_EQ(CountLines("", kCountLinesBufferSize), -1) << "empty name";
    // "/tmp/" plus 60 characters is 65, one over the limit, so it is refused on its length alone.
    EXPECT_EQ(CountLines("/tmp/" + std::string(60, 'n'), kCountLinesBufferSize), -1)
        << "name over 64";
    // The failure to open is caught inside CountLines and comes back as -1, not as a thrown
    // Failure.
    EXPECT_EQ(CountLines(report + ".missing", kCountLinesBufferSize), -1) << "missing file";
}

TEST(BuildLineTable, StartsOfLinesWhateverTheirEnds) {
    ScratchDir dir;
    struct Case {
        std::string bytes;
        std::vector<int64_t> starts;
    };
    const std::vector<Case> cases = {
        {"ab\r\ncd\r\n", {0, 4}}, {"ab\rcd", {0, 3}},     {"\r\n\r\nx", {0, 2, 4}},
        {"ab\r\n", {0}},          {"ab\r\n\ncd", {0, 4}},  // only one LF belongs to a line end:
                                                           // "\ncd" is a line
    };
    for (const Case& c : cases) {
        std::string path = dir.Write("t.txt", c.bytes);
        // The descriptor returned by OpenRegularFileForReading is a temporary bound to the const
        // reference, and it lives until the call returns.
        EXPECT_EQ(BuildLineTable(OpenRegularFileForReading(path), path), c.starts);
    }
}

TEST(ApplyViewerKey, LimitsOfEveryKey) {
    using namespace key;
    struct Case {
        const char* name;
        int lines, top, column, key;
        int new_top, new_column;
        bool shown_again;
        int page = kViewerRows;
    };
    const std::vector<Case> cases = {
        {"Up at line 1", 100, 1, 1, kUp, 1, 1, false},
        {"Up", 100, 5, 1, kUp, 4, 1, true},
        {"Down while the last row stays in the report", 100, 76, 1, kDown, 77, 1, true},
        {"Down at the end", 100, 77, 1, kDown, 77, 1, false},
        {"Down on a short last page", 100, 97, 1, kDown, 97, 1, false},
        {"Page Up not below 1", 100, 10, 1, kPageUp, 1, 1, true},
        {"Page Up at the top is shown again", 100, 1, 1, kPageUp, 1, 1, true},
        {"Page Down to line 97", 100, 73, 1, kPageDown, 97, 1, true},
        {"Page Down past the end goes to n - 23", 100, 97, 1, kPageDown, 77, 1, true},
        {"Page Down on a 24-line report", 24, 1, 1, kPageDown, 1, 1, false},
        {"Home keeps the column", 100, 50, 9, kHome, 1, 9, true},
        {"Home at the top", 100, 1, 1, kHome, 1, 1, false},
        {"End", 100, 97, 1, kEnd, 77, 1, true},
        {"End on a 24-line report", 24, 1, 1, kEnd, 1, 1, false},
        {"End on a short report", 10, 1, 1, kEnd, 1, 1, false},
        {"Down on a 24-line report", 24, 1, 1, kDown, 1, 1, false},
        {"Right has no limit", 100, 1, 200, kRight, 1, 201, true},
        {"Left at column 1", 100, 1, 1, kLeft, 1, 1, false},
        {"Left", 100, 1, 3, kLeft, 1, 2, true},
        {"other keys", 100, 5, 5, 'z', 5, 5, false},
        {"Enter", 100, 5, 5, kEnter, 5, 5, false},
        // Pages of a 40-row and a 20-row terminal.
        {"Page Down by 39", 100, 1, 1, kPageDown, 40, 1, true, 39},
        {"Page Down by 39 past the end goes to n - 38", 100, 79, 1, kPageDown, 62, 1, true, 39},
        {"Page Up by 39", 100, 62, 1, kPageUp, 23, 1, true, 39},
        {"End by 39", 100, 1, 1, kEnd, 62, 1, true, 39},
        {"Down at the end by 39", 100, 62, 1, kDown, 62, 1, false, 39},
        {"Down by 39", 100, 61, 1, kDown, 62, 1, true, 39},
        {"Page Down by 19 to a short last page", 100, 77, 1, kPageDown, 96, 1, true, 19},
        {"Page Down by 19 past the end goes to n - 18", 100, 96, 1, kPageDown, 82, 1, true, 19},
        {"End by 19", 100, 1, 1, kEnd, 82, 1, true, 19},
        {"Down at the end by 19", 100, 82, 1, kDown, 82, 1, false, 19},
        {"Page Up by 19", 100, 82, 1, kPageUp, 63, 1, true, 19},
        {"End on a 39-line report by 39", 39, 1, 1, kEnd, 1, 1, false, 39},
        {"one-line pages", 3, 1, 1, kEnd, 3, 1, true, 1},
    };
    for (const Case& c : cases) {
        ReportView view;
        // The offsets are zeros because ApplyViewerKey only uses the table's size through
        // LineCount.
        view.LineTable.assign(static_cast<size_t>(c.lines), 0);
        view.TopLine = c.top;
        view.FirstColumn = c.column;
        view.PageRows = c.page;
        EXPECT_EQ(ApplyViewerKey(view, c.key), c.shown_again) << c.name;
        EXPECT_EQ(view.TopLine, c.new_top) << c.name;
        EXPECT_EQ(view.FirstColumn, c.new_column) << c.name;
        EXPECT_FALSE(view.Quit) << c.name;
    }
    // Each quit key gives false, since the page is not shown again, and sets Quit.
    for (int quit_key : {key::kEsc, int{'X'}, int{'x'}, int{'q'}, int{'Q'}}) {
        ReportView view;
        view.LineTable.assign(3, 0);
        EXPECT_FALSE(ApplyViewerKey(view, quit_key));
        EXPECT_TRUE(view.Quit);
    }
}

// Runs the listing on the screen model with `keys` (Esc is added at the end) and records, at
// every wait for a key, the text of every screen row. With a mirror, on its terminal.
struct ListingRun {
    std::vector<std::vector<std::string>> pages;  // pages[i]: the screen while key i was awaited
    Console console;
};

std::unique_ptr<ListingRun> RunListing(const std::string& path, std::vector<int> keys,
                                       std::function<void(Screen&, size_t)> at_wait = {},
                                       TerminalMirror* mirror = nullptr) {
    // Held on the heap; the `screen` reference taken below points into this object's console.
    auto run = std::make_unique<ListingRun>();
    // The appended Esc ends the listing once the scripted keys are used up, so ListReport returns.
    keys.push_back(key::kEsc);
    Screen& screen = run->console.screen;
    ScriptedKeys script(keys, [&](size_t i) {
        std::vector<std::string> rows;
        for (int row = 1; row <= screen.Rows(); ++row) rows.push_back(Trimmed(screen.RowText(row)));
        run->pages.push_back(rows);
        if (at_wait) at_wait(screen, i);
    });
    run->console.keys = &script;
    run->console.mirror = mirror;
    // Taken from the fresh model before the listing, so the 80 x 25 rectangle that ListReport puts
    // back is the one it started with.
    std::vector<Cell> saved = screen.SaveRect(1, 1, kScreenRows, kScreenColumns);
    ListReport(run->console, path, saved);
    // A listing that quit before reading every scripted key fails here.
    EXPECT_TRUE(script.AllRead());
    // The script is local to this function and the mirror belongs to the caller, so neither
    // pointer is left in the returned console.
    run->console.keys = nullptr;
    run->console.mirror = nullptr;
    return run;
}

std::string LineText(int number) {
    return ReportLine(number);
}

TEST(ListReport, PagesThroughAHundredLineReport) {
    ScratchDir dir;
    std::string path = dir.Write("ZEBURpt.Txt", NumberedReport(100));
    using namespace key;
    auto run = RunListing(path, {kPageDown, kPageDown, kPageDown, kPageDown, kDown, kEnd, kHome});
    const auto& pages = run->pages;
    // Seven keys plus the appended Esc make eight waits. After three Page Downs the top is 1 + 3 *
    // 24 = 73, and a fourth goes to 97, since 73 + 24 <= 100.
    ASSERT_EQ(pages.size(), 8u);
    EXPECT_EQ(pages[0][0], LineText(1));
    EXPECT_EQ(pages[0][23], LineText(24));
    EXPECT_EQ(pages[3][0], LineText(73));  // after three Page Downs
    // Page Down from line 73 shows lines 97 to 100 and 20 empty rows.
    EXPECT_EQ(pages[4][0], LineText(97));
    EXPECT_EQ(pages[4][3], LineText(100));
    for (int row = 4; row < 24; ++row) EXPECT_EQ(pages[4][row], "") << row;
    EXPECT_EQ(pages[5], pages[4]);         // Down does nothing there
    EXPECT_EQ(pages[6][0], LineText(77));  // End
    EXPECT_EQ(pages[6][23], LineText(100));
    EXPECT_EQ(pages[7][0], LineText(1));  // Home
    // The listing is light green on black; row 25 is not written.
    EXPECT_EQ(run->console.screen.Attribute(), MakeAttribute(10, 0));
}

TEST(ListReport, KeysThatChangeNothingDoNotRedraw) {
    ScratchDir dir;
    std::string path = dir.Write("ZEBURpt.Txt", NumberedReport(30));
    using namespace key;
    // A mark put on the screen while a key is awaited survives when that key changes nothing.
    const std::vector<int> keys = {kLeft, kUp, 'z', kHome, kRight};
    std::vector<bool> mark_survived;
    auto run = RunListing(path, keys, [&](Screen& screen, size_t i) {
        if (i > 0) mark_survived.push_back(screen.At(1, 1).character == '#');
        screen.Put(1, 1, Cell{'#', 0x0A});
    });
    EXPECT_EQ(mark_survived, (std::vector<bool>{true, true, true, true, false}));
}

TEST(ListReport, ScrollsSidewaysToAnEmptyPageAndBack) {
    ScratchDir dir;
    std::string path = dir.Write("ZEBURpt.Txt", NumberedReport(30));
    // After 80 Rights the first column is 81, past the 76 characters of every line, so every row
    // is blank. 76 Lefts then bring it back to column 5, which is why substr(4) is expected.
    std::vector<int> keys(80, key::kRight);
    keys.insert(keys.end(), 76, key::kLeft);
    auto run = RunListing(path, keys);
    const auto& pages = run->pages;
    EXPECT_EQ(pages[1][0], LineText(1).substr(1));  // one column to the right
    for (const std::string& row : pages[80]) EXPECT_EQ(row, "");
    EXPECT_EQ(pages[80 + 76][0], LineText(1).substr(4));  // column 5 after 76 Lefts
}

// On a terminal the model takes the terminal's size: a page is its height less one row, as wide as
// the terminal, and it follows a resize (key::kRedraw after the terminal changed). Each step is a
// key, after which the page must start at `top`; a resize step changes the terminal first.
TEST(ListReport, PagesByTheTerminalsHeightAndFollowsAResize) {
    using namespace key;
    struct Step {
        // One step's key, the top line expected after it, and the size the terminal takes while
        // that key is awaited; 0 means no resize.
        int key;
        int top;
        int resize_rows = 0, resize_columns = 0;
    };
    struct Case {
        const char* name;
        int rows, columns;
        std::vector<Step> steps;
    };
    // On 100 x 40 the page is 39 rows: 1 goes to 40, then to 79, then 79 + 39 = 118 > 100 gives
    // 100 - 38 = 62. In the resize case, 30 rows give pages of 29, so 20 goes to 49 and End to 100
    // - 28 = 72. Back on 20 rows, End gives 100 - 18 = 82. A kRedraw keeps the top line as it is.
    const std::vector<Case> cases = {
        {"80 x 25: pages of 24",
         25,
         80,
         {{kPageDown, 25},
          {kPageDown, 49},
          {kPageDown, 73},
          {kPageDown, 97},
          {kDown, 97},
          {kEnd, 77},
          {kPageUp, 53},
          {kHome, 1}}},
        {"100 x 40: pages of 39, 100 columns",
         40,
         100,
         {{kPageDown, 40},
          {kPageDown, 79},
          {kPageDown, 62},
          {kDown, 62},
          {kUp, 61},
          {kEnd, 62},
          {kPageUp, 23},
          {kHome, 1}}},
        {"80 x 20: pages of 19",
         20,
         80,
         {{kPageDown, 20},
          {kPageDown, 39},
          {kPageDown, 58},
          {kPageDown, 77},
          {kPageDown, 96},
          {kDown, 96},
          {kEnd, 82},
          {kUp, 81},
          {kPageUp, 62},
          {kHome, 1}}},
        {"60 x 15: pages of 14, 60 columns", 15, 60, {{kPageDown, 15}, {kEnd, 87}, {kHome, 1}}},
        {"resized from 80 x 20 to 80 x 30 and back",
         20,
         80,
         {{kPageDown, 20},
          {kRedraw, 20, 30, 80},
          {kPageDown, 49},
          {kEnd, 72},
          {kRedraw, 72, 20, 80},
          {kEnd, 82},
          {kRedraw, 82, 40, 100}}},
    };
    ScratchDir dir;
    // Lines wider than every terminal here, so each row holds exactly as many characters as the
    // terminal has columns.
    const size_t width = 110;  // wider than any terminal here
    std::string path = dir.Write("ZEBURpt.Txt", NumberedReport(100, width));
    for (const Case& c : cases) {
        testing::PseudoTerminal terminal(c.rows, c.columns);
        TerminalMirror mirror(terminal.fd());
        std::vector<int> keys;
        for (const Step& step : c.steps) keys.push_back(step.key);
        // The terminal's size while each page was shown: pages[i] is the page before key i.
        std::vector<std::pair<int, int>> sizes{{c.rows, c.columns}};
        auto run = RunListing(
            path, keys,
            [&](Screen&, size_t i) {
                // The last wait is for the appended Esc, which has no step and draws no further
                // page.
                if (i >= c.steps.size()) return;
                std::pair<int, int> size = sizes.back();
                if (c.steps[i].resize_rows > 0) {
                    size = {c.steps[i].resize_rows, c.steps[i].resize_columns};
                    // Resizing while the kRedraw key is awaited means the listing reads that key
                    // after the terminal has changed, and FitToTerminal picks up the new size.
                    terminal.Resize(size.first, size.second);
                }
                sizes.push_back(size);
            },
            &mirror);
        ASSERT_EQ(run->pages.size(), c.steps.size() + 1) << c.name;
        for (size_t i = 0; i < run->pages.size(); ++i) {
            const int top = i == 0 ? 1 : c.steps[i - 1].top;
            const auto [rows, columns] = sizes[i];
            const std::string where = std::string(c.name) + ", page " + std::to_string(i);
            const std::vector<std::string>& page = run->pages[i];
            // The recorded page has as many rows as the model, and the model takes the terminal's
            // height.
            ASSERT_EQ(static_cast<int>(page.size()), rows) << where;
            for (int row = 1; row < rows; ++row) {
                int line = top + row - 1;
                std::string expected =
                    line <= 100 ? ReportLine(line, width).substr(0, static_cast<size_t>(columns))
                                : "";
                ASSERT_EQ(page[static_cast<size_t>(row - 1)], expected) << where << ", row " << row;
            }
            // PageRows is the height less one, so the last row is never drawn on and stays blank.
            EXPECT_EQ(page.back(), "") << where << ": the last row is not written";
        }
    }
    RestoreTerminal();
}

TEST(ListReport, PutsTheStartupScreenBackAndShowsTheCursor) {
    ScratchDir dir;
    std::string path = dir.Write("ZEBURpt.Txt", NumberedReport(5));
    Console console;
    console.screen.MoveCursor(3, 1);
    console.screen.Write("C:\\BBS>zebu -LL");
    std::vector<Cell> saved = console.screen.SaveRect(1, 1, kScreenRows, kScreenColumns);
    // The model differs from `saved` when the listing starts, so the comparison below shows it was
    // put back.
    console.screen.Clear();  // as the program's own screens would
    console.screen.Write("banner");
    // Each quit key runs a listing of its own; each must leave exactly the saved screen and a
    // visible cursor.
    for (int quit_key : {key::kEsc, int{'X'}, int{'x'}, int{'q'}, int{'Q'}}) {
        ScriptedKeys keys({quit_key});
        console.keys = &keys;
        ListReport(console, path, saved);
        EXPECT_EQ(console.screen.SaveRect(1, 1, kScreenRows, kScreenColumns), saved);
        EXPECT_TRUE(console.screen.CursorVisible());
    }
}

TEST(ListReport, EmptyOrMissingReportIsFailureNine) {
    ScratchDir dir;
    Console console;
    ScriptedKeys keys({});
    console.keys = &keys;
    for (const std::string& path :
         {dir.Write("ZEBURpt.Txt", ""), std::string("/tmp/zv-none/ZEBURpt.Txt")}) {
        try {
            ListReport(console, path, {});
            ADD_FAILURE() << "no failure for " << path;
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Number(), 9);
        }
        try {
            // ReportViewer meets the same count check whichever branch it takes, since ListReport
            // checks it too.
            ReportViewer(console, path, {});
            ADD_FAILURE() << "no failure without a terminal for " << path;
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Number(), 9);
        }
    }
}

TEST(ReportViewer, WithoutATerminalCopiesTheReportUnchanged) {
    ScratchDir dir;
    // The length 7 keeps the NUL, which would otherwise end the literal; the tail adds an escape
    // sequence, BEL, a byte above 0x7F, NUL and 'z' after three numbered lines.
    std::string bytes = NumberedReport(3) + std::string("\x1b[2J\x07\xb3\x00z", 7);
    std::string path = dir.Write("ZEBURpt.Txt", bytes);
    Console console;
    // A temporary file as the plain output, so that it can be rewound and read back.
    console.plain_out = std::tmpfile();
    ASSERT_NE(console.plain_out, nullptr);
    EXPECT_EQ(ReportViewer(console, path, {}), 0);
    std::rewind(console.plain_out);
    // Ten bytes more than expected, so any extra byte written would show up as a mismatch.
    std::string copied(bytes.size() + 10, '\0');
    copied.resize(std::fread(copied.data(), 1, copied.size(), console.plain_out));
    std::fclose(console.plain_out);
    EXPECT_EQ(copied, bytes);
}

// On a terminal of any size, the report's control bytes reach it only as glyphs, the listing is
// on the alternate screen, and the cursor is visible when the viewer is left.
TEST(ReportViewer, OnATerminalDrawsGlyphsOnTheAlternateScreen) {
    ScratchDir dir;
    using namespace std::string_literals;
    const std::string evil =
        "evil \x1b]0;owned\x07 \x9b"
        "2J \x08\x7f\x00\x0a end\r\n"s;
    // The hostile line comes first, then 60 lines of 120 columns, wider than every terminal here.
    std::string path = dir.Write("ZEBURpt.Txt", evil + NumberedReport(60, 120));
    // 12 x 30 is smaller than the 80 x 25 model that `saved_screen` covers.
    for (auto [rows, columns] : {std::pair{25, 80}, {40, 100}, {12, 30}}) {
        const std::string size = std::to_string(columns) + " x " + std::to_string(rows);
        testing::PseudoTerminal terminal(rows, columns);
        {
            TerminalMirror mirror(terminal.fd());
            Console console;
            console.mirror = &mirror;
            ScriptedKeys keys({key::kDown, key::kPageDown, key::kHome, key::kEsc});
            console.keys = &keys;
            EXPECT_EQ(ReportViewer(console, path,
                                   console.screen.SaveRect(1, 1, kScreenRows, kScreenColumns)),
                      0);
            // PutScreenBack has already left the alternate screen when ReportViewer returns.
            EXPECT_FALSE(mirror.InAlternateScreen());
        }
        const std::string out = terminal.TakeOutput();
        size_t enter = out.find("\x1b[?1049h");
        // rfind takes the last leave sequence, so the check below holds even if leaving was
        // written more than once.
        size_t leave = out.rfind("\x1b[?1049l");
        ASSERT_NE(enter, std::string::npos) << size;
        ASSERT_NE(leave, std::string::npos) << size;
        EXPECT_LT(enter, leave) << size;
        // The report holds BEL, BS, NUL, LF and DEL, so passing this means each of them reached
        // the terminal only as a glyph.
        for (unsigned char c : out) {
            ASSERT_TRUE(c >= 0x20 || c == 0x1B) << size << ": a raw control byte " << int{c};
            ASSERT_NE(c, 0x7F) << size;
        }
        EXPECT_EQ(out.find("\x1b]"), std::string::npos) << size << ": the report's OSC";
        EXPECT_EQ(out.find('\x9b'), std::string::npos) << size << ": a raw C1 byte";
        EXPECT_NE(out.find("\xe2\x86\x90]0;owned\xe2\x80\xa2"), std::string::npos)
            << size << ": ESC and BEL shown as their glyphs";
        // Searching back from the leave sequence finds the cursor shown before the alternate
        // screen was left.
        EXPECT_NE(out.rfind("\x1b[?25h", leave), std::string::npos)
            << size << ": cursor visible before leaving";
    }
    RestoreTerminal();
}

// A terminal with no keyboard (standard input redirected): the report is written out as a pager
// would, but as glyphs, never as the report's raw bytes.
TEST(ReportViewer, OnATerminalWithoutKeyboardWritesGlyphs) {
    ScratchDir dir;
    std::string path = dir.Write("ZEBURpt.Txt", std::string("a \x1b]0;owned\x07 \xb3\r\nb\r\n"));
    // A memory file stands in for the terminal. With a mirror but no keys, ReportViewer skips the
    // listing and writes the glyph text to plain_out, as the expected bytes show.
    int fd = ::memfd_create("terminal", 0);
    ASSERT_GE(fd, 0);
    TerminalMirror mirror(fd);
    Console console;
    console.mirror = &mirror;
    console.plain_out = std::tmpfile();
    ASSERT_NE(console.plain_out, nullptr);
    EXPECT_EQ(ReportViewer(console, path, {}), 0);
    std::rewind(console.plain_out);
    // More room than the expected output needs, so extra bytes would show up as a mismatch.
    std::string shown(256, '\0');
    shown.resize(std::fread(shown.data(), 1, shown.size(), console.plain_out));
    std::fclose(console.plain_out);
    ::close(fd);
    RestoreTerminal();
    // Each CR LF line end becomes a single LF, and ESC, BEL and the byte 0xB3 appear as their
    // UTF-8 glyph bytes instead of raw.
    EXPECT_EQ(shown, "a \xe2\x86\x90]0;owned\xe2\x80\xa2 \xe2\x94\x82\nb\n");
}

}  // namespace
}  // namespace zebu
