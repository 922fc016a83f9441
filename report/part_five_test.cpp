/*
 * Checks the summary end to end, SummarizeRun's figures as formatted by SummaryLines, in both line
 * styles, for an example run, an all-zero run and a caller count too wide for its field.
 */
#include "report/part_five.h"

#include <gtest/gtest.h>

#include "report/report_rows.h"
#include "report/report_test_support.h"

namespace zebu {
namespace {

using report_test::Cp437;

// The counts of the example: CallerSpeedCounts runs 1200, 2400, ... 28800, then Other.
ScannerState ExampleScan() {
    ScannerState scan;
    // Fourteen buckets: index 0 is 1200, index 12 is 28800 and index 13 is Other; the lines list
    // them from 28800 down.
    scan.CallerSpeedCounts = {1, 4, 0, 0, 7, 0, 12, 5, 2, 1, 0, 0, 3, 0};
    scan.RejectedCallers = 2;
    scan.TotalSessionCost = 12.5f;
    return scan;
}

TEST(PartFive, ExampleSummary) {
    // Message bytes 999,999 + 1,000,000 = 1,999,999 and file bytes 512,000, 2,511,999 in all; 72
    // and 6 minutes give 1.2 and 0.1 hours; 10 out plus 3 in less 4 connects gives 9 unsuccessful
    // attempts.
    PartOneTotals part_one{10, 4, 3, 999999, 1000000, 0, 0, 72.0f};
    PartTwoTotals part_two{2, 256000, 256000, 0, 0, 6.0f};
    std::vector<std::string> expected = {
        "│ BBS Callers at 28800   =    3 ├──────────────────────────────────────────┤",
        "│                26400   =    0 ├──────────────────────────────────────────┤",
        "│                24000   =    0 ├──────────────────────────────────────────┤",
        "│                21600   =    1 │                                          │",
        "│                19200   =    2 │                                          │",
        "│                16800   =    5 │ Message Bytes Transferred    =  1,999,999│",
        "│                14400   =   12 │ File Bytes Transferred       =    512,000│",
        "│                12000   =    0 │                                          │",
        "│                 9600   =    7 │ TOTAL Bytes Transferred      =  2,511,999│",
        "│                 7200   =    0 │                                          │",
        "│                 4800   =    0 ├──────────────────────────────────────────┤",
        "│                 2400   =    4 ├──────────────────────────────────────────┤",
        "│                 1200   =    1 ├──────────────────────────────────────────┤",
        "│                 Other  =    0 ├──────────────────────────────────────────┤",
        "│                               │ Message Connect Time         =        1.2│",
        "│ TOTAL BBS Callers      =   35 │ File Transfer Connect Time   =        0.1│",
        "│                               │ TOTAL Connect Time (Hours)   =        1.3│",
        "│ Rejected BBS Calls     =    2 │ TOTAL Network Session Costs  =   $  12.50│",
        "│                               ├──────────────────────────────────────────┤",
        "│                               │ Unsuccessful Connect Attempts=          9│",
        "└───────────────────────────────┴──────────────────────────────────────────┘",
    };
    std::vector<std::string> lines =
        SummaryLines(SummarizeRun(ExampleScan(), part_one, part_two), BoxStyle::HighAscii, '\xB3');
    ASSERT_EQ(lines.size(), expected.size());
    // i + 1 reports the failing line counting from 1.
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], Cp437(expected[i])) << i + 1;
}

TEST(PartFive, PlainStyleAndAnEmptyRun) {
    // Default-constructed inputs still give all 21 lines, with zeros shown as 0, 0.0 and $ 0.00.
    std::vector<std::string> lines = SummaryLines(
        SummarizeRun(ScannerState{}, PartOneTotals{}, PartTwoTotals{}), BoxStyle::Plain, '|');
    ASSERT_EQ(lines.size(), 21u);
    EXPECT_EQ(lines[0],
              "| BBS Callers at 28800   =    0 +------------------------------------------+");
    EXPECT_EQ(lines[8],
              "|                 9600   =    0 | TOTAL Bytes Transferred      =          0|");
    EXPECT_EQ(lines[16],
              "|                               | TOTAL Connect Time (Hours)   =        0.0|");
    EXPECT_EQ(lines[17],
              "| Rejected BBS Calls     =    0 | TOTAL Network Session Costs  =   $   0.00|");
    EXPECT_EQ(lines[18],
              "|                               +------------------------------------------+");
    // The last plain line is the closing border with its leading '>' and a '+' under the column
    // divider.
    EXPECT_EQ(lines[20],
              ">===============================+==========================================+");
}

TEST(PartFive, HoursAttemptsAndWideCounts) {
    ScannerState scan;
    // Index 12 is the 28800 bucket; five digits overflow the four-place field, which then widens
    // and is marked with '%', as is the total that equals it.
    scan.CallerSpeedCounts[12] = 12345;  // too wide for "####"
    // 90 minutes give 1.5 hours and 6 give 0.1, 1.6 in all; 10 out plus 3 in less 6 connects
    // leaves 7 attempts.
    PartOneTotals part_one{10, 6, 3, 0, 0, 0, 0, 90.0f};
    PartTwoTotals part_two{0, 0, 0, 0, 0, 6.0f};
    std::vector<std::string> lines =
        SummaryLines(SummarizeRun(scan, part_one, part_two), BoxStyle::Plain, '|');
    EXPECT_EQ(lines[0],
              "| BBS Callers at 28800   = %12345 +------------------------------------------+");
    EXPECT_EQ(lines[14].substr(70), "  1.5|");
    EXPECT_EQ(lines[15],
              "| TOTAL BBS Callers      = %12345 | File Transfer Connect Time   =        0.1|");
    EXPECT_EQ(lines[16].substr(70), "  1.6|");
    EXPECT_EQ(lines[19].substr(70), "    7|");
}

}  // namespace
}  // namespace zebu
