/*
 * Checks Part IV's rows by writing a sorted undialable copy, running BuildPartFour through the
 * test writers and reading the report back: four addresses per row, repeats dropped, and the
 * no-records row for an empty copy.
 */
#include "report/part_four.h"

#include <gtest/gtest.h>

#include "report/report_harness.h"
#include "text/format.h"

namespace zebu {
namespace {

using report_test::Cp437;
using report_test::ReadBytes;
using report_test::ReportHarness;
using report_test::ScratchDirectory;
using report_test::SplitCrLf;

// The rows of Part IV (heading and closing lines left out) for a sorted undialable copy.
std::vector<std::string> AddressRows(const std::vector<std::string>& sorted_nodes, BoxStyle style,
                                     int* spinner_steps = nullptr) {
    ReportHarness h;
    if (style == BoxStyle::Plain) h.UsePlainStyle();
    {
        TextWriter sorted(kSortedUndialableFile);
        // Each address goes in a 15-character field; 12345:12345/123 fills one exactly.
        for (const std::string& node : sorted_nodes) sorted.WriteLine(StoreInField(node, 15));
        sorted.Close();
    }
    // An empty list leaves the flag false, so BuildPartFour never opens the copy and writes the
    // no-records row instead.
    h.scan.UndialableRecordsWritten = !sorted_nodes.empty();
    {
        TextWriter report(kReportFile);
        report_test::ReportWriters writers(h, report);
        BuildPartFour(writers.run);
        report.Close();
    }
    // The spinner position is read only after BuildPartFour has stepped it once per address.
    if (spinner_steps != nullptr) *spinner_steps = h.progress.SpinnerStep();
    std::vector<std::string> lines = SplitCrLf(ReadBytes(kReportFile));
    EXPECT_EQ(lines.back(), "");
    // Drops the three lines of the Part IV heading, the closing line and the empty last element
    // checked above.
    return {lines.begin() + 3, lines.end() - 2};
}

TEST(PartFour, AddressRows) {
    ScratchDirectory dir;
    struct Case {
        std::vector<std::string> sorted;
        std::vector<std::string> rows;
    } cases[] = {
        {{"9:999/1", "9:999/2", "9:999/3", "9:999/4"},
         {"│9:999/1             9:999/2             9:999/3                    9:999/4│"}},
        {{"9:999/1", "9:999/2"},
         {"│9:999/1             9:999/2                                               │"}},
        // Repeats are written once.
        {{"9:999/1", "9:999/1", "9:999/2", "9:999/3"},
         {"│9:999/1             9:999/2             9:999/3                           │"}},
        {{"9:999/1"},
         {"│9:999/1                                                                   │"}},
        // A fourth address of 15 characters starts in column 61.
        {{"1:1/1", "1:1/2", "1:1/3", "12345:12345/123", "2:2/2"},
         {"│1:1/1               1:1/2               1:1/3              12345:12345/123│",
          "│2:2/2                                                                     │"}},
        {{}, {"│                  No records to process for this report.                  │"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        for (const std::string& row : c.rows) expected.push_back(Cp437(row));
        // The list size identifies a failing case.
        EXPECT_EQ(AddressRows(c.sorted, BoxStyle::HighAscii), expected) << c.sorted.size();
    }
}

TEST(PartFour, EightAddressesMakeTwoFullRowsAndTurnTheSpinnerForEach) {
    ScratchDirectory dir;
    int steps = 0;
    // Nine records with 1:1/8 repeated give eight addresses, exactly two rows of four.
    std::vector<std::string> rows = AddressRows(
        {"1:1/1", "1:1/2", "1:1/3", "1:1/4", "1:1/5", "1:1/6", "1:1/7", "1:1/8", "1:1/8"},
        BoxStyle::Plain, &steps);
    std::vector<std::string> expected = {
        "|1:1/1               1:1/2               1:1/3                        1:1/4|",
        "|1:1/5               1:1/6               1:1/7                        1:1/8|",
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(steps, 4);  // eight steps: the counter has gone round twice
}

}  // namespace
}  // namespace zebu
