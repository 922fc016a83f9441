#include "report/part_one.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "report/report_harness.h"
#include "report/report_rows.h"
#include "text/file_faults.h"

namespace zebu {
namespace {

using report_test::Cp437;
using report_test::EndSentinelLine;
using report_test::ReadBytes;
using report_test::ReportHarness;
using report_test::ScratchDirectory;
using report_test::SplitCrLf;

// The arguments follow the order of SessionTally's members: out, connects, in, then bytes and
// seconds, each out before in.
SessionTally Tally(int64_t out, int64_t connects, int64_t in, int64_t bytes_out, int64_t bytes_in,
                   int64_t seconds_out, int64_t seconds_in) {
    return {out, connects, in, bytes_out, bytes_in, seconds_out, seconds_in};
}

// A node address padded to the 15 characters of a row's node field.
const std::string kNode = "9:999/1        ";

TEST(PartOne, ExampleRowAndDataRecord) {
    // 61440 + 30720 = 92160 bytes over 60 + 30 = 90 seconds give 1024 CPS and 1.5 minutes; the
    // data record carries these four derived values after the seven counters.
    SessionTally group = Tally(1, 1, 0, 61440, 30720, 60, 30);
    GroupFigures figures = DeriveGroupFigures(group);
    EXPECT_EQ(
        SessionRow(kNode, group, figures, '\xB3'),
        Cp437("│9:999/1            1      1      0      61,440        30,720   1024    1.5│"));
    EXPECT_EQ(DataFileRecord(kNode, group, figures),
              "9:999/1        , 1 , 1 , 0 , 61440 , 30720 , 60 , 30 , 92160 , 90 , 1024 , 1.5 ");
}

TEST(PartOne, RateAndMinutesOfAGroup) {
    // 100000 / 37 drops its remainder to 2702 CPS; zero bytes or zero seconds leave both CPS and
    // minutes at 0.
    struct Case {
        SessionTally group;
        std::string cps_and_minutes;  // columns 65 to 75
    } cases[] = {
        {Tally(0, 0, 1, 0, 100000, 0, 37), "2702    0.6"},  // 37 s: 0.6166 min
        {Tally(1, 1, 0, 5000, 0, 125, 0), "  40    2.1"},   // 125 s give 2.0833 min
        {Tally(1, 1, 0, 5000, 0, 0, 0), "   0    0.0"},     // bytes without seconds
        {Tally(1, 0, 0, 0, 0, 30, 0), "   0    0.0"},       // seconds without bytes
    };
    for (const Case& c : cases) {
        std::string row = SessionRow(kNode, c.group, DeriveGroupFigures(c.group), '|');
        EXPECT_EQ(row.substr(64, 11), c.cps_and_minutes);
    }
}

TEST(PartOne, TotalsRowAndValuesTooWideForTheirTemplates) {
    // FinishPartOneTotals derives (61440 + 30720) / 90 = 1024 CPS and 90 / 60 = 1.5 minutes, as
    // for the single group of the first test.
    PartOneTotals totals{10, 6, 3, 61440, 30720, 90, 0, 0.0f};
    FinishPartOneTotals(totals);
    EXPECT_EQ(PartOneTotalsRow(totals, '|'),
              "| TOTALS          10       6      3      61,440        30,720   1024    1.5|");

    // 10000 calls out and three thousand million bytes: "%" and the whole number, the row grows.
    SessionTally wide = Tally(10000, 1, 0, 3000000000, 0, 60, 0);
    // The CPS, 3000000000 / 60 = 50000000, overflows its four-column template too, while 60
    // seconds still give 1.0 minutes.
    std::string row = SessionRow(kNode, wide, DeriveGroupFigures(wide), '|');
    EXPECT_EQ(row,
              "|9:999/1         %10000      1      0 %3,000,000,000             0   "
              "%50000000    1.0|");
}

// Minutes are the single nearest to seconds / 60, not the seconds rounded to single first.
TEST(PartOne, MinutesAreTheCorrectlyRoundedQuotient) {
    struct Case {
        int64_t seconds;
        std::string row_end;     // the minutes field and the bar
        std::string record_end;  // the minutes of the data file
    } cases[] = {
        {39248391646190535, "%6.541399E+14|", ", 6.541399E+14 "},
        {5368668049375626, "%8.94778E+13|", ", 8.94778E+13 "},
    };
    // The same minute value is checked in the node row, the data record and the TOTALS row, so all
    // three derive it alike.
    for (const Case& c : cases) {
        SessionTally group = Tally(1, 1, 0, 100, 0, c.seconds, 0);
        GroupFigures figures = DeriveGroupFigures(group);
        std::string row = SessionRow(kNode, group, figures, '|');
        std::string record = DataFileRecord(kNode, group, figures);
        EXPECT_EQ(row.substr(row.size() - c.row_end.size()), c.row_end) << c.seconds;
        EXPECT_EQ(record.substr(record.size() - c.record_end.size()), c.record_end) << c.seconds;

        PartOneTotals totals{1, 1, 0, 100, 0, c.seconds, 0, 0.0f};
        FinishPartOneTotals(totals);
        std::string totals_row = PartOneTotalsRow(totals, '|');
        EXPECT_EQ(totals_row.substr(totals_row.size() - c.row_end.size()), c.row_end) << c.seconds;
    }
}

class PartOneBuild : public ::testing::Test {
  protected:
    // Builds Part I from a sorted session copy written as given.
    std::vector<std::string> Build(const std::vector<std::string>& sorted_lines) {
        {
            TextWriter sorted(kSortedSessionFile);
            for (const std::string& line : sorted_lines) sorted.WriteLine(line);
            sorted.Close();
        }
        // Without this flag BuildPartOne gives the part as having no records and reads no copy, as
        // the NoSessionRecords test shows.
        h.scan.SessionRecordsWritten = true;
        {
            TextWriter report(kReportFile);
            report_test::ReportWriters writers(h, report);
            BuildPartOne(writers.run);
            report.Close();
            h.data_file.Publish();
        }
        std::vector<std::string> lines = SplitCrLf(ReadBytes(kReportFile));
        // Seven lines, the first of them empty, follow Part I; checking that empty line before
        // cutting keeps a wrong cut from passing unseen.
        EXPECT_EQ(lines.size() >= 7 ? lines[lines.size() - 7] : "", "") << "empty line, frame 3";
        lines.resize(lines.size() - 7);
        return lines;
    }

    ScratchDirectory dir;
    ReportHarness h;
};

TEST_F(PartOneBuild, ConsecutiveRecordsOfANodeMakeOneRowAndZeroGroupsNone) {
    h.UsePlainStyle();
    h.settings.MakeDataFile = true;
    // The three 9:999/1 records sum to 2, 2, 1, 1000 and 2000 bytes and 30 seconds: 100 CPS, 0.5
    // minutes. The all-zero 9:999/2 group gets no row, and 9:999/3 has bytes but no seconds, so
    // its CPS and minutes stay 0.
    std::vector<std::string> lines = Build({
        "9:999/1        , 1 , 1 , 0 , 1000 , 0 , 10 , 0 ",
        "9:999/1        , 1 , 0 , 0 , 0 , 0 , 0 , 0 ",
        "9:999/1        , 0 , 1 , 1 , 0 , 2000 , 0 , 20 ",
        "9:999/2        , 0 , 0 , 0 , 0 , 0 , 0 , 0 ",
        "9:999/3        , 0 , 1 , 1 , 500 , 0 , 0 , 0 ",
        EndSentinelLine(),
        // An address that sorts after the sentinel still counts.
        "\xFF:1/1          , 1 , 0 , 0 , 0 , 0 , 0 , 0 ",
    });
    // TOTALS add only the written groups: 3500 bytes over 30 seconds give 116 CPS, the remainder
    // dropped.
    std::vector<std::string> expected = {
        "|9:999/1            2      2      1       1,000         2,000    100    0.5|",
        "|9:999/3            0      1      1         500             0      0    0.0|",
        "|\xFF:1/1              1      0      0           0             0      0    0.0|",
        "+--------------------------------------------------------------------------+",
        "| TOTALS           3       3      2       1,500         2,000    116    0.5|",
        ">==========================================================================+",
    };
    EXPECT_EQ(lines, expected);
    // The data file writes 0.5 as ".5" and has one CRLF-ended record per written row, with no
    // TOTALS record.
    EXPECT_EQ(ReadBytes(kDataFile),
              "9:999/1        , 2 , 2 , 1 , 1000 , 2000 , 10 , 20 , 3000 , 30 , 100 , .5 \r\n"
              "9:999/3        , 0 , 1 , 1 , 500 , 0 , 0 , 0 , 500 , 0 , 0 , 0 \r\n"
              "\xFF:1/1          , 1 , 0 , 0 , 0 , 0 , 0 , 0 , 0 , 0 , 0 , 0 \r\n");
    EXPECT_EQ(h.progress.SpinnerStep(), 4);  // three rows, then the Part II heading
    EXPECT_EQ(h.part_one.Seconds, 30);
    EXPECT_FLOAT_EQ(h.part_one.Minutes, 0.5f);
}

TEST_F(PartOneBuild, AllGroupsZeroGiveZeroTotalsAndAnEmptyDataFile) {
    h.UsePlainStyle();
    h.settings.MakeDataFile = true;
    std::vector<std::string> lines =
        Build({"9:999/2        , 0 , 0 , 0 , 0 , 0 , 0 , 0 ", EndSentinelLine()});
    // With no group written, the part is the rule, a TOTALS row of zeros and the closing line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1],
              "| TOTALS           0       0      0           0             0      0    0.0|");
    EXPECT_EQ(ReadBytes(kDataFile), "");
}

TEST_F(PartOneBuild, NoSessionRecordsGiveTheEmptyPartAndNoDataFile) {
    h.settings.MakeDataFile = true;
    TextWriter report(kReportFile);
    report_test::ReportWriters writers(h, report);
    BuildPartOne(writers.run);
    report.Close();
    std::vector<std::string> lines = SplitCrLf(ReadBytes(kReportFile));
    // The no-records line and the closing line, then the seven lines that follow Part I.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(
        lines[0],
        Cp437("│                  No records to process for this report.                  │"));
    EXPECT_EQ(lines[1][0], '\xD4');
    EXPECT_EQ(lines[2], "");
    EXPECT_FALSE(report_test::fs::exists(kDataFile));
    // Only the Part II heading's spinner step is taken; no rows turn it.
    EXPECT_EQ(h.progress.SpinnerStep(), 1);
}

TEST_F(PartOneBuild, DataFileOnAFullDiskFails) {
    h.settings.MakeDataFile = true;
    FaultPlan plan;
    // Writes to the data file fail as on a full disk, and the build's failure must come out as
    // kDiskFull.
    plan.FailWrites("ZEBURpt.Dat", 1, ENOSPC);
    ScopedFileFaults faults(plan);
    EXPECT_EQ(report_test::FailureNumberOf([&] {
                  Build({"9:999/1        , 1 , 1 , 0 , 1000 , 0 , 10 , 0 ", EndSentinelLine()});
              }),
              failure::kDiskFull);
}

}  // namespace
}  // namespace zebu
