/*
 * Tests the cost lines: the layout WriteCostRow writes and whether it reports that layout kept,
 * the values file round trip through WriteCostValues and ReadCostValues, HandleCostLine's choices
 * as the scanner meets "$" lines, and the caller speed and rejected caller counts. CostRow builds
 * an expected row by padding to each field's column. WrittenRows writes one row into a temporary
 * file and splits it back into lines, so a row whose layout broke comes back as several lines.
 */
#include "scan/cost_lines.h"

#include <gtest/gtest.h>

#include <limits>

#include "scan/scan_test_support.h"
#include "text/failure.h"
#include "text/format.h"

namespace zebu {
namespace {

using testing::LogLine;
using testing::LogText;
using testing::ScanText;
using testing::TempDir;

// The day header the log date comes from; the cost row's date takes its second to fourth
// blank-separated pieces, so rows show "04 Jul 91".
const std::string kDateLine = "----------  Thu 04 Jul 91, FD 2.02";

// Each resize pads to the zero-based index before a field: 27 puts the time at column 28, 42 the
// hours at 43, 48 the minutes at 49, 56 the seconds at 57, 65 the cost at 66 and 75 the closing
// bar at 76, matching WriteCostRow's tab stops. The hours field is always " 0", as HandleCostLine
// passes 0.
std::string CostRow(std::string_view node, std::string_view date, std::string_view time,
                    std::string_view minutes, std::string_view seconds, std::string_view cost,
                    char bar = '\xB3') {
    std::string row(1, bar);
    row += testing::NodeField(node);
    row += date;
    row.resize(27, ' ');
    row += time;
    row.resize(42, ' ');
    row += " 0";
    row.resize(48, ' ');
    row += minutes;
    row.resize(56, ' ');
    row += seconds;
    row.resize(65, ' ');
    row += cost;
    row.resize(75, ' ');
    row += bar;
    return row;
}

// Every row has node 2:280/5 and hours 0; the result holds one string per line written.
std::vector<std::string> WrittenRows(char bar, std::string_view date, std::string_view time,
                                     int64_t minutes, int64_t seconds, float cost) {
    testing::TempDir dir;
    TextWriter out(dir.File("rows"));
    WriteCostRow(out, bar, testing::NodeField("2:280/5"), date, time, 0, minutes, seconds, cost);
    out.Close();
    return testing::SplitRecords(testing::ReadFileBytes(dir.File("rows")));
}

TEST(CostLinesTest, RowLayout) {
    EXPECT_EQ(WrittenRows('|', "04 Jul 91", "14:10:05", 3, 25, 1.5f),
              std::vector<std::string>{
                  CostRow("2:280/5", "04 Jul 91", "14:10:05", "   3", "25", "$   1.50", '|')});
    EXPECT_EQ(WrittenRows('\xB3', "04 Jul 91", " 9:10:05", 75, 5, 300.0f),
              std::vector<std::string>{
                  CostRow("2:280/5", "04 Jul 91", " 9:10:05", "  75", " 5", "$ 300.00", '\xB3')});
    // "$####.##" gives "$   1.25": four blank-filled integer places and two decimals; the whole
    // row is 76 characters, bar to bar.
    EXPECT_EQ(WrittenRows('|', "04 Jul 91", "14:10:05", 0, 0, 1.25f)[0].substr(65, 8), "$   1.25");
    ASSERT_EQ(WrittenRows('|', "04 Jul 91", "14:10:05", 0, 0, 1.25f)[0].size(), 76u);

    // Bytes that would break the line become blanks.
    std::vector<std::string> cleaned = WrittenRows('|', std::string("04\0Jul\r91", 9),
                                                   std::string("14\n10\x1A"
                                                               "05",
                                                               8),
                                                   1, 2, 0.5f);
    // Each NUL, CR, LF and Ctrl-Z becomes one blank, so the texts keep their length and the time
    // still starts at column 28.
    EXPECT_EQ(cleaned, std::vector<std::string>{CostRow("2:280/5", "04 Jul 91", "14 10 05", "   1",
                                                        " 2", "$   0.50", '|')});

    // A date text that reaches column 28 pushes the time onto a line of its own.
    std::vector<std::string> pushed = WrittenRows('|', "012345678901", "14:10:05", 1, 2, 0.5f);
    // After the bar, the 15-character node field and a 12-character date, the writer is past
    // column 28, so the time comes on a second line, padded with 27 blanks.
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_EQ(pushed[0], "|" + testing::NodeField("2:280/5") + "012345678901");
    EXPECT_EQ(pushed[1].substr(0, 35), std::string(27, ' ') + "14:10:05");
}

// WriteCostRow tells whether the row kept its layout: a figure too wide for its template, or a
// date that pushes the time onto a line of its own, breaks it.
TEST(CostLinesTest, RowsThatBreakTheirLayoutSaySo) {
    // 9999 minutes and 99 seconds are the widest "####" and "##" hold; 10000 minutes, 100 seconds
    // or a cost of -1000, whose minus sign needs a fifth integer place, overflow. An 11-character
    // date still ends before column 28; 12 reach it.
    struct Case {
        std::string date;
        int64_t minutes;
        int64_t seconds;
        float cost;
        bool kept;
    } cases[] = {
        {"04 Jul 91", 9999, 99, 300.0f, true}, {"04 Jul 91", 10000, 0, 1.0f, false},
        {"04 Jul 91", 1, 100, 1.0f, false},    {"04 Jul 91", 1, 0, -1000.0f, false},
        {"0123456789A", 1, 2, 0.5f, true},     {"0123456789AB", 1, 2, 0.5f, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        TextWriter out(dir.File("rows"));
        EXPECT_EQ(WriteCostRow(out, '|', testing::NodeField("2:280/5"), c.date, "14:10:05", 0,
                               c.minutes, c.seconds, c.cost),
                  c.kept)
            << c.date << " " << c.minutes << " " << c.seconds << " " << c.cost;
        // Closed before reading, so every line of the row is in the file.
        out.Close();
        // However it broke, the row's first line is the one that starts with the bar.
        std::vector<std::string> lines =
            testing::SplitRecords(testing::ReadFileBytes(dir.File("rows")));
        // Lines a broken row carries over begin with blanks, never the bar, so StartsCostRow finds
        // where each row begins.
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(StartsCostRow(lines[i], '|'), i == 0);
    }
}

// The values file gives back every value exactly, whatever bytes its texts hold.
TEST(CostLinesTest, ValuesReadBackAsWritten) {
    // Texts with commas, quotes and blanks, empty texts, negative figures and a long date; texts
    // are read back by their recorded lengths, so none of these bytes needs escaping. KeptLayout
    // is carried as written, not worked out again.
    const CostValues cases[] = {
        {testing::NodeField("2:280/5"), "04 Jul 91", "14:10:05", 0, 3, 25, 1.5f, true},
        {testing::NodeField("1:1/1"), "a, \"b\" ", " 9:10:05", 0, 12345, 99, 2.5f, false},
        {testing::NodeField(""), "", "", -1, -2, -3, -167772.17f, false},
        {testing::NodeField("3:3/3"), std::string(40, 'x'), "1", 0, 0, 0, 0.1f, true},
    };
    TempDir dir;
    {
        TextWriter out(dir.File("values"));
        for (const CostValues& values : cases) WriteCostValues(out, values);
        out.Close();
    }
    LineReader in(LineEnd::kText);
    in.Open(dir.File("values"));
    for (const CostValues& expected : cases) {
        CostValues values;
        ReadCostValues(in, values);
        EXPECT_EQ(values.Node, expected.Node);
        EXPECT_EQ(values.Date, expected.Date);
        EXPECT_EQ(values.Time, expected.Time);
        EXPECT_EQ(values.Hours, expected.Hours);
        EXPECT_EQ(values.Minutes, expected.Minutes);
        EXPECT_EQ(values.Seconds, expected.Seconds);
        EXPECT_EQ(values.Cost, expected.Cost);
        EXPECT_EQ(values.KeptLayout, expected.KeptLayout);
    }
    // Past the last line ReadLine fails, and ReadCostValues throws Failure with kInputPastEnd
    // instead of leaving values as they were.
    CostValues past_end;
    try {
        ReadCostValues(in, past_end);
        ADD_FAILURE() << "read past the last line";
    } catch (const Failure& f) {
        EXPECT_EQ(f.Number(), failure::kInputPastEnd);
    }
}

// Bytes of a text that would end the values file's line, or the file, come back as blanks (as
// in the row), and the lines after it are read as written.
TEST(CostLinesTest, ValuesTextsThatWouldEndALineComeBackAsBlanks) {
    TempDir dir;
    {
        TextWriter out(dir.File("values"));
        // The time literal is six bytes, "14", LF, "10", Ctrl-Z; the lengths are written first and
        // each such byte is written as a blank, so the reader gets a text of the written length.
        WriteCostValues(out, {testing::NodeField("1:1/1"), std::string("04\0Jul\r91", 9),
                              "14\n10\x1A", 0, 1, 2, 0.5f, true});
        WriteCostValues(
            out, {testing::NodeField("2:2/2"), "05 Jul 91", "00:00:01", 0, 0, 1, 0.25f, true});
        out.Close();
    }
    LineReader in(LineEnd::kText);
    in.Open(dir.File("values"));
    CostValues values;
    ReadCostValues(in, values);
    EXPECT_EQ(values.Date, "04 Jul 91");
    EXPECT_EQ(values.Time, "14 10 ");
    // The second line reads whole, which shows no byte of the first ended its line early.
    ReadCostValues(in, values);
    EXPECT_EQ(values.Node, testing::NodeField("2:2/2"));
    EXPECT_EQ(values.Time, "00:00:01");
    EXPECT_EQ(values.Cost, 0.25f);
}

// A run that writes the page or the data keeps a line of values for every cost row; any other
// run writes no values file.
TEST(CostLinesTest, ValuesAreKeptOnlyForThePageOrTheData) {
    // The second cost line has 12345 minutes, more than "####" holds, so its values line starts
    // with a KeptLayout of 0.
    const std::string log = LogText({kDateLine, LogLine('$', "To 2:280/5, 3:25, 150", "14:10:05"),
                                     LogLine('$', "To 1:1/1, 12345:05, 250", "14:11:05")});
    RunSettings settings;
    // Default settings name neither HtmlPath nor JsonPath, so no values lines are kept, though
    // cost rows still are.
    EXPECT_TRUE(ScanText(log, settings).cost_values.empty());
    for (std::string RunSettings::*output : {&RunSettings::HtmlPath, &RunSettings::JsonPath}) {
        RunSettings web;
        web.*output = "out";
        testing::ScanOutput out = ScanText(log, web);
        ASSERT_EQ(out.cost_values.size(), 2u);
        EXPECT_EQ(out.cost_rows.size(), 2u);
        // A values line starts with KeptLayout, then hours, minutes and seconds: "0 0 12345 5 "
        // for the overflowing row, whose "05" seconds read as 5.
        EXPECT_EQ(out.cost_values[0].substr(0, 2), "1 ");
        EXPECT_EQ(out.cost_values[1].substr(0, 12), "0 0 12345 5 ");
    }
}

// Each case follows a "Calling" line that opens a call to 2:280/7. Only a written row resets the
// session; a dropped figure, a last word that reads 0 or a line without a comma leaves the call
// open.
TEST(CostLinesTest, CostFigures) {
    struct Case {
        const char* name;
        std::string cost_line;
        std::vector<std::string> rows;
        float total;
        bool session_kept;  // the call before the cost line is still open after it
    };
    const std::string row_150 =
        CostRow("2:280/5", "04 Jul 91", "14:10:05", "   3", "25", "$   1.50");
    const Case cases[] = {
        {"150 hundredths",
         LogLine('$', "To 2:280/5, 3:25, 150", "14:10:05"),
         {row_150},
         1.5f,
         false},
        {"30000 is accepted",
         LogLine('$', "To 2:280/5, 3:25, 30000", "14:10:05"),
         {CostRow("2:280/5", "04 Jul 91", "14:10:05", "   3", "25", "$ 300.00")},
         300.0f,
         false},
        {"30001 is dropped", LogLine('$', "To 2:280/5, 3:25, 30001", "14:10:05"), {}, 0.0f, true},
        {"0 is no cost line", LogLine('$', "To 2:280/5, 3:25, 0", "14:10:05"), {}, 0.0f, true},
        {"a last word that is no number",
         LogLine('$', "To 2:280/5, 3:25, $1.50", "14:10:05"),
         {},
         0.0f,
         true},
        {"no comma after column 14",
         LogLine('$', "To 2:280/5 3:25 150", "14:10:05"),
         {},
         0.0f,
         true},
        {"minutes past 59",
         LogLine('$', "To 2:280/5, 75:05, 150", "14:10:05"),
         {CostRow("2:280/5", "04 Jul 91", "14:10:05", "  75", " 5", "$   1.50")},
         1.5f,
         false},
        {"an empty duration takes its seconds from the date's day",
         LogLine('$', "To 2:280/5,, 150", "14:10:05"),
         {CostRow("2:280/5", "04 Jul 91", "14:10:05", "   0", " 4", "$   1.50")},
         1.5f,
         false},
    };
    // No case closes the call, so no case writes a session record.
    for (const Case& c : cases) {
        std::string log =
            LogText({kDateLine, LogLine('+', "Calling Fido, 2:280/7, 555"), c.cost_line});
        testing::ScanOutput out = ScanText(log);
        std::vector<std::string> rows(out.cost_rows.begin(), out.cost_rows.end());
        EXPECT_EQ(rows, c.rows) << c.name;
        // CostRowsWritten is set only once the exclusion test has passed, so it goes with a row
        // written.
        EXPECT_EQ(out.state.CostRowsWritten, !c.rows.empty()) << c.name;
        EXPECT_FLOAT_EQ(out.state.TotalSessionCost, c.total) << c.name;
        // CallsOut 1 means the Calling line's call is still open; 0 means the written cost row
        // reset it.
        EXPECT_EQ(out.state.Session.CallsOut, c.session_kept ? 1 : 0) << c.name;
        EXPECT_TRUE(out.sessions.empty()) << c.name;
    }
}

TEST(CostLinesTest, ANonCostLineGoesOnToTheLaterTests) {
    // Its last word reads 0, so the BUSY test closes the open call.
    std::string log = LogText({kDateLine, LogLine('+', "Calling Fido, 2:280/7, 555"),
                               LogLine('$', "To 2:280/5, BUSY, 0")});
    testing::ScanOutput out = ScanText(log);
    EXPECT_EQ(out.sessions, std::vector<std::string>{testing::SessionLine("2:280/7", 1, 0, 0)});
}

// The cost is the single nearest to the figure / 100, also for a figure beyond a single's 24 bits
// (rounded to single first it would give -167772.16).
TEST(CostLinesTest, CostIsTheNearestSingleToTheHundredths) {
    // -16777217 hundredths is beyond a single's 24-bit mantissa, so the quotient must be formed
    // without rounding the figure to single first.
    std::string log = LogText({kDateLine, LogLine('$', "To 2:280/5, 1:00, -16777217", "14:10:05")});
    testing::ScanOutput out = ScanText(log);
    EXPECT_EQ(out.state.TotalSessionCost, -167772.17f);
    // The cost is too wide for "$####.##", and the formatted text shows it with a % before the
    // number.
    EXPECT_EQ(FormatWithTemplate("$####.##", out.state.TotalSessionCost), "$%-167772.17");
}

TEST(CostLinesTest, ExcludedNodeAndRunningTotal) {
    RunSettings settings;
    // An entry without a zone, "280/5", excludes the cost line of 2:280/5 here.
    settings.ExclusionList[0] = "280/5";
    settings.ExclusionCount = 1;
    std::string log = LogText({kDateLine, LogLine('$', "To 2:280/6, 1:00, 250", "14:10:05"),
                               LogLine('$', "To 2:280/5, 1:00, 150", "14:11:05"),
                               LogLine('+', "Mail transfer completed")});
    testing::ScanOutput out = ScanText(log, settings);
    // "1:00" gives 1 minute and 0 seconds, and 250 hundredths gives $2.50; the excluded line adds
    // nothing to the total.
    EXPECT_EQ(out.cost_rows, std::vector<std::string>{CostRow("2:280/6", "04 Jul 91", "14:10:05",
                                                              "   1", " 0", "$   2.50")});
    EXPECT_FLOAT_EQ(out.state.TotalSessionCost, 2.5f);
    // The excluded cost line left its node in place; the session closed after it is excluded too.
    EXPECT_TRUE(out.sessions.empty());
    EXPECT_EQ(out.state.NodeId, testing::NodeField("Unknown"));
}

// Each "Incoming call at" follows a CONNECT and is counted by the number its speed text starts
// with, so "14400/ARQ/V42bis" counts as 14400 and "1200.4" as 1200.
TEST(CostLinesTest, CallerSpeedsAndRejectedCallers) {
    std::vector<std::string> lines;
    for (const char* speed : {"2400", "2400", "14400/ARQ/V42bis", "300", "28800", "", "1200.4"}) {
        lines.push_back(LogLine('=', "CONNECT 2400"));
        lines.push_back(LogLine('+', std::string("Incoming call at ") + speed));
    }
    lines.push_back(LogLine('=', "CONNECT 2400"));
    lines.push_back(LogLine('-', "Rejecting human caller"));
    lines.push_back(LogLine('+', "Incoming call at 9600"));  // not after a CONNECT
    testing::ScanOutput out = ScanText(LogText(lines));
    // Indexes follow kCallerSpeeds: 1200 is 0, 2400 is 1, 14400 is 6, 28800 is 12, and the last
    // index, 13, is Other, where a speed outside the list, such as 300, or an empty one lands.
    std::array<int64_t, kSpeedClasses> expected{};
    expected[0] = 1;   // 1200
    expected[1] = 2;   // 2400
    expected[6] = 1;   // 14400
    expected[12] = 1;  // 28800
    expected[13] = 2;  // 300 and the empty speed
    EXPECT_EQ(out.state.CallerSpeedCounts, expected);
    // Only the "Rejecting human caller" line counts a rejection.
    EXPECT_EQ(out.state.RejectedCallers, 1);
}

}  // namespace
}  // namespace zebu
