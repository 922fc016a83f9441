// Whole reports for small situations, in both line styles, against golden files worked out by
// hand (tests/golden: UTF-8 box glyphs and LF line ends, converted here to code page 437 and
// CR LF). Also the spinner counts, the fallback to the built-in sort, the empty sorted copy and
// a full disk.
#include <gtest/gtest.h>

#include <cerrno>
#include <stdlib.h>
#include <sys/stat.h>

#include "report/report_harness.h"
#include "sort/system_sort.h"
#include "text/child_process.h"
#include "text/file_faults.h"

namespace zebu {
namespace {

using report_test::GoldenToReportBytes;
using report_test::ReadBytes;
using report_test::ReportHarness;
using report_test::ScratchDirectory;
using report_test::SplitCrLf;
using report_test::WriteBytes;

const std::string kGoldenDir = ZEBU_GOLDEN_DIR;

// Indices into CallerSpeedCounts.
constexpr int k2400 = 1, k14400 = 6, k28800 = 12, kOther = 13;

struct Situation {
    std::string name;
    std::vector<std::string> sessions, transfers, undialable, cost_rows;  // as the scan writes
    std::function<void(ReportHarness&)> setup;
    int spinner_steps;
};

// A cost row in the report layout with the bar of the run's style.
std::string CostRow(const std::string& row, char bar) {
    return std::string(1, bar) + row.substr(1, row.size() - 2) + bar;
}

std::vector<Situation> Situations() {
    return {
        {"empty", {}, {}, {}, {}, [](ReportHarness&) {}, 1},
        {"transfers",
         {},
         {"2:250/1        ,NODELIST.Z12, 0 , 1843200 , 1536 ",
          "1:105/7        ,ZEBUPNT.ZIP , 51200 , 0 , 0 ",
          "2:250/1        ,FILES.BBS   , 20480 , 0 , 2048 "},
         {},
         {},
         [](ReportHarness&) {},
         1 + 3 + 1},
        {"mix",
         {"2:250/1        , 1 , 1 , 0 , 61440 , 30720 , 60 , 30 ",
          "1:105/7        , 0 , 1 , 1 , 2048 , 10240 , 4 , 12 ",
          "2:250/1        , 1 , 0 , 0 , 0 , 0 , 0 , 0 ",
          "Unknown        , 0 , 1 , 1 , 0 , 0 , 0 , 0 ",
          "2:250/1        , 1 , 1 , 0 , 4096 , 0 , 5 , 0 ",
          "3:633/260      , 1 , 0 , 0 , 0 , 0 , 0 , 0 "},
         {"2:250/1        ,NODELIST.Z12, 0 , 184320 , 1536 ",
          "1:105/7        ,ZEBU101E.ZIP, 102400 , 0 , 1600 "},
         {"5:5/5          ", "3:633/260      ", "1:105/7        ", "3:633/260      ",
          "4:1/10         ", "3:633/260      ", "2:250/99       "},
         {"|2:250/1        06 Jul 91  14:02:11        0       2    30       $   0.25  |",
          "|1:105/7        06 Jul 91  18:40:03        0      12     5       $   1.25  |"},
         [](ReportHarness& h) {
             h.system_name_field = report_test::SystemNameField("The Zebra Crossing BBS");
             h.settings.MakeDataFile = true;
             h.scan.CallerSpeedCounts[k28800] = 2;
             h.scan.CallerSpeedCounts[k14400] = 3;
             h.scan.CallerSpeedCounts[k2400] = 1;
             h.scan.CallerSpeedCounts[kOther] = 1;
             h.scan.RejectedCallers = 1;
             h.scan.TotalSessionCost = 1.5f;
         },
         (4 + 1) + (2 + 1) + (6 + 2) + 5},
        {"wide",
         {"1:1/1          , 10000 , 9999 , 1 , 3000000000 , 0 , 70000 , 0 "},
         {},
         {},
         {},
         [](ReportHarness& h) {
             h.scan.CallerSpeedCounts[k28800] = 32768;
             h.scan.TotalSessionCost = 123456.78f;
         },
         1 + 1},
    };
}

std::string Golden(const std::string& file) {
    return GoldenToReportBytes(ReadBytes(kGoldenDir + "/" + file));
}

void Prepare(ReportHarness& h, const Situation& s, BoxStyle style) {
    if (style == BoxStyle::Plain) h.UsePlainStyle();
    s.setup(h);
    std::vector<std::string> costs;
    for (const std::string& row : s.cost_rows) costs.push_back(CostRow(row, h.settings.BarText));
    h.WriteWorkFiles(s.sessions, s.transfers, s.undialable, costs);
}

using report_test::PathSetting;

TEST(GoldenReports, EverySituationInBothStyles) {
    for (const Situation& s : Situations()) {
        for (BoxStyle style : {BoxStyle::HighAscii, BoxStyle::Plain}) {
            std::string file = s.name + (style == BoxStyle::Plain ? ".plain.txt" : ".high.txt");
            ScratchDirectory dir;
            ReportHarness h;
            Prepare(h, s, style);
            h.Run();
            EXPECT_EQ(SplitCrLf(ReadBytes(kReportFile)), SplitCrLf(Golden(file))) << file;
            EXPECT_EQ(ReadBytes(kReportFile), Golden(file)) << file;
            EXPECT_EQ(h.sort.SortProgram, "QSORT");
            if (s.name == "mix") {
                EXPECT_EQ(ReadBytes(kDataFile), Golden("mix.dat"));
            }
        }
    }
}

// The spinner glyph in column 26 after the report: one step per row, heading and copied cost
// line as the parts take them.
TEST(GoldenReports, SpinnerStepsReadFromTheScreen) {
    std::vector<Situation> situations = Situations();
    // Two cost rows and nothing else: the step after the Part II heading and eight copied lines.
    situations.push_back({"costs", {}, {}, {}, {"|x|", "|y|"}, [](ReportHarness&) {}, 9});
    const char glyphs[] = {'|', '/', '-', '\\'};
    for (const Situation& s : situations) {
        ScratchDirectory dir;
        ReportHarness h;
        Prepare(h, s, BoxStyle::HighAscii);
        h.Run();
        EXPECT_EQ(h.console.screen.Text(15, 15, 12),
                  std::string("Working    ") + glyphs[(s.spinner_steps - 1) % 4])
            << s.name;
        EXPECT_EQ(h.progress.SpinnerStep(), (s.spinner_steps - 1) % 4 + 1) << s.name;
    }
}

// Without the system's sort the built-in sort makes every sorted copy, whichever work file holds
// records: a stale copy of an earlier run is not taken, and the report, the data file and the
// status lines are those of a run with the system's sort.
TEST(GoldenReports, WithoutTheSystemSortTheBuiltInSortGivesTheSameReport) {
    const Situation mix = Situations()[2];
    Situation sessions = mix, transfers = mix, undialable = mix;
    sessions.transfers = sessions.undialable = {};
    transfers.sessions = transfers.undialable = {};
    undialable.sessions = undialable.transfers = {};
    for (const Situation& s : {mix, sessions, transfers, undialable}) {
        std::string with_system_sort[2];  // report, data file
        std::string status_lines;
        {
            ScratchDirectory dir;
            ReportHarness h;
            Prepare(h, s, BoxStyle::HighAscii);
            h.Run();
            with_system_sort[0] = ReadBytes(kReportFile);
            with_system_sort[1] = report_test::fs::exists(kDataFile) ? ReadBytes(kDataFile) : "";
            for (int row = 13; row <= 15; ++row) status_lines += h.console.screen.RowText(row);
        }
        ScratchDirectory dir;
        ReportHarness h;
        Prepare(h, s, BoxStyle::HighAscii);
        for (const char* copy : {kSortedSessionFile, kSortedTransferFile, kSortedUndialableFile}) {
            WriteBytes(copy, "stale copy of an earlier run\r\n");
        }
        {
            PathSetting no_programs("");
            h.Run();
        }
        EXPECT_EQ(h.sort.SortProgram, "SORT");
        EXPECT_EQ(ReadBytes(kReportFile), with_system_sort[0]);
        EXPECT_EQ(report_test::fs::exists(kDataFile) ? ReadBytes(kDataFile) : "",
                  with_system_sort[1]);
        std::string lines;
        for (int row = 13; row <= 15; ++row) lines += h.console.screen.RowText(row);
        EXPECT_EQ(lines, status_lines);
    }
}

// A system sort that fails on one file (the transfer file, while the others are sorted) brings
// the built-in sort for every file, and the report is the same.
TEST(GoldenReports, ASortFailingOnOneFileBringsTheBuiltInSortForAll) {
    const char* path = std::getenv("PATH");
    std::optional<std::string> system_sort = path ? FindOnPath("sort", path) : std::nullopt;
    if (!system_sort) GTEST_SKIP() << "no system sort";
    const Situation mix = Situations()[2];
    ScratchDirectory dir;
    ReportHarness h;
    Prepare(h, mix, BoxStyle::HighAscii);
    report_test::fs::create_directories("bin");
    WriteBytes("bin/sort",
               "#!/bin/sh\n"
               "/bin/cat > input.$$\n"  // one input a sort: the sorts run at the same time
               "/bin/grep -q NODELIST input.$$ && exit 2\n"
               "LC_ALL=C; export LC_ALL\n"
               "exec " +
                   *system_sort + " input.$$\n");
    ::chmod("bin/sort", 0755);
    {
        PathSetting failing_sort((dir.Path() / "bin").string());
        h.Run();
    }
    EXPECT_EQ(h.sort.SortProgram, "SORT");
    EXPECT_EQ(ReadBytes(kReportFile), Golden("mix.high.txt"));
}

// A sort that writes nothing leaves an empty session copy: the box, the work files deleted,
// the report as far as it was written (title block and Part I heading).
TEST(GoldenReports, EmptySortedSessionCopyEndsTheRun) {
    const Situation mix = Situations()[2];
    ScratchDirectory dir;
    ReportHarness h;
    Prepare(h, mix, BoxStyle::Plain);
    report_test::fs::create_directories("bin");
    WriteBytes("bin/sort", "#!/bin/sh\nexit 0\n");
    ::chmod("bin/sort", 0755);
    PathSetting silent_sort((dir.Path() / "bin").string());
    bool shown = false;
    try {
        h.Run();
    } catch (const Failure& f) {
        EXPECT_EQ(f.Number(), failure::kOutOfData);
        shown = f.IsAlreadyShown();
    }
    EXPECT_TRUE(shown);
    for (const char* name : {kSessionWorkFile, kCostWorkFile, kSortedSessionFile,
                             kSortedTransferFile, kSortedUndialableFile}) {
        EXPECT_FALSE(report_test::fs::exists(name)) << name;
    }
    EXPECT_FALSE(report_test::fs::exists(kDataFile));
    std::vector<std::string> golden = SplitCrLf(Golden("mix.plain.txt"));
    golden.resize(11);  // five title lines and the Part I heading
    EXPECT_EQ(SplitCrLf(ReadBytes(kReportFile)), golden);
    EXPECT_EQ(h.ErrorText(),
              "zebu: Out of DATA\n"
              "zebu: Sort file ZEBUTMP.$$S is Nul (Zero length). Deleting File\n"
              "zebu: You may have run out of disk space or memory.\n");
}

TEST(GoldenReports, FullDiskForTheReportFails) {
    const Situation mix = Situations()[2];
    ScratchDirectory dir;
    ReportHarness h;
    Prepare(h, mix, BoxStyle::HighAscii);
    FaultPlan plan;
    plan.FailWrites("ZEBURpt.Txt", 1, ENOSPC);
    ScopedFileFaults faults(plan);
    EXPECT_EQ(report_test::FailureNumberOf([&] { h.Run("ZEBURpt.Txt"); }), failure::kDiskFull);
}

}  // namespace
}  // namespace zebu
