/*
 * Tests Part II's figures, its row and TOTALS layouts piece by piece, and a build from a
 * hand-written sorted transfer copy, checking the report lines, the run's totals and the spinner.
 */
#include "report/part_two.h"

#include <gtest/gtest.h>

#include "report/report_harness.h"
#include "report/report_rows.h"
#include "text/format.h"

namespace zebu {
namespace {

using report_test::Cp437;
using report_test::ReadBytes;
using report_test::ReportHarness;
using report_test::ScratchDirectory;
using report_test::SplitCrLf;

TransferRecord Record(const std::string& node, const std::string& file, int64_t out, int64_t in,
                      int64_t rate) {
    // The widths 15 and 12 are those of the node and file fields in the sorted copy's lines.
    return {StoreInField(node, 15), StoreInField(file, 12), {out, in, rate}};
}

TEST(PartTwo, ExampleRowAndTotalsRow) {
    TransferRecord record = Record("9:999/1", "NODELIST.Z12", 0, 184320, 1536);
    TransferFigures figures = DeriveTransferFigures(record.Tally);
    // 184320 / 1536 = 120 seconds, hence 2.0 minutes.
    EXPECT_EQ(figures.Seconds, 120);
    EXPECT_EQ(
        TransferRow(record, figures.Minutes, '\xB3'),
        Cp437("│9:999/1            NODELIST.Z12              0       184,320   1536    2.0│"));

    // Records 7, bytes out 102400 and in 409600, 278 seconds: 512000 / 278 is 1841, the remainder
    // dropped.
    PartTwoTotals totals{7, 102400, 409600, 278, 0, 4.6f};
    FinishPartTwoTotals(totals);
    EXPECT_EQ(totals.AverageCps, 1841);
    EXPECT_EQ(
        PartTwoTotalsRow(totals, '\xB3'),
        Cp437("│ TOTALS                 7              102,400       409,600   1841    4.6│"));

    // A two-digit count stays in the same columns.
    totals.Records = 12;
    EXPECT_EQ(PartTwoTotalsRow(totals, '|').substr(24, 4), " 12 ");
}

// Minutes are the single nearest to bytes / (CPS x 60); a negative value rounded to zero keeps
// its sign.
TEST(PartTwo, MinutesOfExtremeAndNegativeTransfers) {
    // -13 bytes at 7 CPS give -13 / 420, about -0.03 minutes.
    struct Case {
        int64_t bytes_in;
        int64_t rate;
        std::string row_end;
    } cases[] = {
        {-13, 7, "   7   -0.0|"},
        {59123841493893121, 7, "   7  %1.407711E+14|"},  // a double quotient gives 1.40771E+14
    };
    for (const Case& c : cases) {
        TransferRecord record = Record("9:999/1", "ODD.PKT", 0, c.bytes_in, c.rate);
        std::string row = TransferRow(record, DeriveTransferFigures(record.Tally).Minutes, '|');
        EXPECT_EQ(row.substr(row.size() - c.row_end.size()), c.row_end) << c.bytes_in;
    }
}

// A row is the bar, the node and file texts and the four figures written through their templates,
// whether it is built in place (the common row) or piece by piece (a text of another width, a
// figure too wide or an unusual minute value); it overflowed when a figure did.
TEST(PartTwo, RowsOfEveryShapeAreTheirPiecesInOrder) {
    struct Case {
        std::string node;
        std::string file;
        int64_t out, in, rate;
        float minutes;
    };
    // The cases sit at and just past the templates' limits (999,999,999 against 1,000,000,000,
    // rate 9999 against 10000). They also take negatives, a huge minute value, and node and file
    // texts shorter or longer than their fields.
    const Case cases[] = {
        {"2:280/5        ", "FILE.ZIP    ", 0, 184320, 1536, 2.0f},
        {"2:280/5        ", "FILE.ZIP    ", 999999999, -99999999, 9999, 999.94f},
        {"2:280/5        ", "FILE.ZIP    ", 1000000000, 0, 10000, 999.95f},
        {"2:280/5        ", "FILE.ZIP    ", -100000000, 5, -999, -0.03f},
        {"2:280/5        ", "FILE.ZIP    ", 7, 7, 7, 1e15f},
        {"2:280/5", "FILE.ZIP", 1, 2, 3, 0.1f},
        {"2:280/5        ", "A.LONGER.FILE.NAME", 1, 2, 3, 0.1f},
    };
    for (const Case& c : cases) {
        const TransferRecord record{c.node, c.file, {c.out, c.in, c.rate}};
        const std::string figures =
            FormatWithTemplate("###,###,###", c.out) + "   " +
            FormatWithTemplate("###,###,###", c.in) + "   " + FormatWithTemplate("####", c.rate) +
            "  " + FormatWithTemplate("###.#", c.minutes);
        std::string row = "x";  // a row is appended to what stands before it
        const bool overflowed = AppendTransferRow(row, record, c.minutes, '|');
        EXPECT_EQ(row, "x|" + c.node + "    " + c.file + "    " + figures + "|") << c.out;
        // The row overflowed exactly when one of its figures came out of its template as an
        // overflow.
        EXPECT_EQ(overflowed, HoldsOverflow(figures)) << c.out;
    }
}

TEST(PartTwo, RowsTotalsAndSpinnerFromTheSortedCopy) {
    ScratchDirectory dir;
    ReportHarness h;
    h.UsePlainStyle();
    {
        TextWriter sorted(kSortedTransferFile);
        // With rate 0 this transfer adds no seconds or minutes, but its 7200 bytes in still count
        // in the TOTALS.
        sorted.WriteLine("1:1/1          ,FILE.A      , 0 , 7200 , 0 ");  // no rate
        // Each FILE.B transfer takes 75 seconds, 1.25 minutes shown as 1.3. The TOTALS give 150
        // seconds, 2.5 minutes from the unrounded sum, and 307200 / 150 = 2048 CPS.
        sorted.WriteLine("2:2/2          ,FILE.B      , 153600 , 0 , 2048 ");
        sorted.WriteLine("2:2/2          ,FILE.B      , 0 , 146400 , 1952 ");
        sorted.Close();
    }
    h.scan.TransferRecordsWritten = true;
    TextWriter report(kReportFile);
    report_test::ReportWriters writers(h, report);
    BuildPartTwo(writers.run);
    report.Close();
    std::vector<std::string> expected = {
        "|1:1/1              FILE.A                    0         7,200      0    0.0|",
        "|2:2/2              FILE.B              153,600             0   2048    1.3|",
        "|2:2/2              FILE.B                    0       146,400   1952    1.3|",
        "+--------------------------------------------------------------------------+",
        "| TOTALS                 3              153,600       153,600   2048    2.5|",
        ">==========================================================================+",
        "",
    };
    EXPECT_EQ(SplitCrLf(ReadBytes(kReportFile)), expected);
    EXPECT_EQ(h.part_two.Seconds, 150);  // the record without rate adds no seconds
    // One step for each of the three rows and one for the TOTALS row.
    EXPECT_EQ(h.progress.SpinnerStep(), 4);
}

TEST(PartTwo, NoTransferRecordsGiveTheEmptyPart) {
    ScratchDirectory dir;
    ReportHarness h;
    TextWriter report(kReportFile);
    report_test::ReportWriters writers(h, report);
    BuildPartTwo(writers.run);
    report.Close();
    std::vector<std::string> lines = SplitCrLf(ReadBytes(kReportFile));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(19, 38), "No records to process for this report.");
    EXPECT_EQ(lines[2], "");
    // Unlike an empty Part I, an empty Part II takes no spinner step.
    EXPECT_EQ(h.progress.SpinnerStep(), 0);
}

}  // namespace
}  // namespace zebu
