// The built zebu turning small logs into the report, with its output not on a terminal: the
// golden report of an empty period, call rows and undialable nodes, the data file, the work
// files kept or deleted, the fallback to the built-in sort, an empty sorted copy, a full disk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "report/report_test_support.h"
#include "tests/process.h"
#include "text/child_process.h"

namespace zebu::testing {
namespace {

namespace fs = std::filesystem;
using report_test::Cp437;
using report_test::GoldenToReportBytes;
using report_test::SplitCrLf;

std::string CrLf(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

// Two days, no sessions, transfers, costs or undialable nodes.
const std::string kQuietLog = CrLf({
    "----------  Thu 04 Jul 91, FD 2.02",
    "+ 00:02:11  FrontDoor up",
    "----------  Sat 06 Jul 91, FD 2.02",
    "- 23:58:39  Mailer idle",
    "+ 23:58:40  FrontDoor down",
});

// Three calls that meet a busy line, and undialable nodes, one of them twice.
const std::string kCallsLog = CrLf({
    "----------  Thu 04 Jul 91, FD 2.02",
    "+ 00:02:11  FrontDoor up",
    "+ 10:00:00  Calling Zebra Crossing, 2:250/1",
    "= 10:00:05  BUSY",
    "+ 10:01:00  Calling Night Owl, 1:105/7",
    "= 10:01:05  BUSY",
    "+ 10:02:00  Calling Zebra Crossing, 2:250/1",
    "= 10:02:05  BUSY",
    "! 10:03:00  Undialable node 3:633/260",
    "! 10:04:00  Undialable node 1:105/7",
    "! 10:05:00  Undialable node 3:633/260",
    "----------  Sat 06 Jul 91, FD 2.02",
    "- 23:58:39  Mailer idle",
    "+ 23:58:40  FrontDoor down",
});

// Each of these fills one work file alone: calls that meet a busy line (sessions), a file
// received in a session that never completes (transfers), nodes that cannot be dialled.
const std::string kSessionsAloneLog = CrLf({
    "----------  Thu 04 Jul 91, FD 2.02",
    "+ 10:00:00  Calling Zebra Crossing, 2:250/1",
    "= 10:00:05  BUSY",
});
const std::string kTransferAloneLog = CrLf({
    "----------  Thu 04 Jul 91, FD 2.0",
    "+  0:00:05  Mailer started, event A until 06:00",
    "=  0:30:00  RING",
    "=  0:30:08  CONNECT 9600/ARQ/V32",
    "+  0:30:10  Incoming call at 9600/ARQ/V32",
    "+  0:30:12  Remote: The Fido Factory, 2:280/5@fidonet",
    "*  0:31:45  Rcvd C:\\FD\\FILES\\NODELIST.ZIP; 30000 bytes, 1200 cps",
    "+  0:31:50  Session with 2:280/5 ended",
    "----------  Fri 05 Jul 91, FD 2.0",
});
const std::string kUndialableAloneLog = CrLf({
    "----------  Thu 04 Jul 91, FD 2.02",
    "! 10:03:00  Undialable node 3:633/260",
    "! 10:04:00  Undialable node 1:105/7",
});

const char* const kWorkFiles[] = {"ZEBUTmp.$$$", "ZEBUTmpF.$$$", "ZEBUTmpU.$$$", "ZEBUTmpC.$$$",
                                  "ZEBUTmp.$$S", "ZEBUTmpF.$$S", "ZEBUTmpU.$$S"};

std::string Golden(const std::string& name) {
    return GoldenToReportBytes(ReadFile(fs::path(ZEBU_GOLDEN_DIR) / name));
}

ProcessResult RunZebu(const TempDir& dir, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& environment = {}) {
    return RunProcess(ZEBU_BINARY, arguments, dir.path(), environment);
}

TEST(ReportEndToEnd, QuietLogGivesTheGoldenReportInBothStyles) {
    for (bool plain : {false, true}) {
        TempDir dir;
        WriteFile(dir / "FD.LOG", kQuietLog);
        ProcessResult r =
            RunZebu(dir, plain ? std::vector<std::string>{"-NHA"} : std::vector<std::string>{});
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.out, "Finished Output: ZEBURpt.Txt\n");
        EXPECT_EQ(ReadFile(dir / "ZEBURpt.Txt"),
                  Golden(plain ? "empty.plain.txt" : "empty.high.txt"));
        for (const char* name : kWorkFiles) EXPECT_FALSE(fs::exists(dir / name)) << name;
    }
}

TEST(ReportEndToEnd, CallRowsUndialableNodesDataFileAndKeptWorkFiles) {
    TempDir dir;
    WriteFile(dir / "FD.LOG", kCallsLog);
    ProcessResult r = RunZebu(dir, {"-D", "-NHA", "-KTF"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    std::vector<std::string> lines = SplitCrLf(ReadFile(dir / "ZEBURpt.Txt"));
    ASSERT_GT(lines.size(), 20u);
    std::vector<std::string> part_one(lines.begin() + 11, lines.begin() + 16);
    std::vector<std::string> expected = {
        "|1:105/7            1      0      0           0             0      0    0.0|",
        "|2:250/1            2      0      0           0             0      0    0.0|",
        "+--------------------------------------------------------------------------+",
        "| TOTALS           3       0      0           0             0      0    0.0|",
        ">==========================================================================+",
    };
    EXPECT_EQ(part_one, expected);
    auto row =
        std::find(lines.begin(), lines.end(),
                  "|1:105/7             3:633/260                                             |");
    EXPECT_NE(row, lines.end());
    EXPECT_EQ(lines[lines.size() - 2],
              "|                               | Unsuccessful Connect Attempts=          3|");
    EXPECT_EQ(ReadFile(dir / "ZEBURpt.Dat"),
              "1:105/7        , 1 , 0 , 0 , 0 , 0 , 0 , 0 , 0 , 0 , 0 , 0 \r\n"
              "2:250/1        , 2 , 0 , 0 , 0 , 0 , 0 , 0 , 0 , 0 , 0 , 0 \r\n");
    // -KTF keeps the work files and the copies that were sorted (no transfers were written).
    for (const char* name : kWorkFiles) {
        EXPECT_EQ(fs::exists(dir / name), std::string(name) != "ZEBUTmpF.$$S") << name;
    }
    EXPECT_EQ(ReadFile(dir / "ZEBUTmpU.$$S"),
              "1:105/7        \r\n3:633/260      \r\n3:633/260      \r\n");
}

// With `sort` taken away the built-in sort sorts every work file, whichever of them hold records,
// and the report and the data file are the same.
TEST(ReportEndToEnd, WithoutTheSystemSortTheReportIsTheSame) {
    for (const std::string* log :
         {&kCallsLog, &kSessionsAloneLog, &kTransferAloneLog, &kUndialableAloneLog}) {
        TempDir with_sort, without_sort;
        WriteFile(with_sort / "FD.LOG", *log);
        WriteFile(without_sort / "FD.LOG", *log);
        ProcessResult a = RunZebu(with_sort, {"-D"});
        ProcessResult b = RunZebu(without_sort, {"-D"}, {{"PATH", ""}});
        EXPECT_EQ(a.exit_status, 0) << a.err;
        EXPECT_EQ(b.exit_status, 0) << b.err;
        EXPECT_EQ(b.out, "Finished Output: ZEBURpt.Txt\n");
        EXPECT_EQ(ReadFile(without_sort / "ZEBURpt.Txt"), ReadFile(with_sort / "ZEBURpt.Txt"));
        EXPECT_EQ(fs::exists(without_sort / "ZEBURpt.Dat"), fs::exists(with_sort / "ZEBURpt.Dat"));
        if (fs::exists(with_sort / "ZEBURpt.Dat")) {
            EXPECT_EQ(ReadFile(without_sort / "ZEBURpt.Dat"), ReadFile(with_sort / "ZEBURpt.Dat"));
        }
        for (const char* name : kWorkFiles) EXPECT_FALSE(fs::exists(without_sort / name)) << name;
    }
}

// Parts I and II read their sorted copies while the system's sort writes them. A sort that stops
// halfway through a line and goes on later gives the same outputs; one that fails there brings
// the built-in sort, and the report, the data file, the page and the data start again from its
// copies: the same outputs, nothing else left.
TEST(ReportEndToEnd, ACopyReadWhileItsSortWritesItGivesTheSameOutputs) {
    const char* path = std::getenv("PATH");
    std::optional<std::string> system_sort = path ? FindOnPath("sort", path) : std::nullopt;
    if (!system_sort) GTEST_SKIP() << "no system sort";
    const std::string log = ReadFile(fs::path(ZEBU_EXAMPLES_DIR) / "FD.LOG");
    const std::vector<std::string> arguments = {"-D", "HTML=page.html", "JSON=data.json"};
    const std::vector<std::string> outputs = {"ZEBURpt.Txt", "ZEBURpt.Dat", "page.html",
                                              "data.json"};
    TempDir plain;
    WriteFile(plain / "FD.LOG", log);
    ProcessResult expected = RunZebu(plain, arguments);
    ASSERT_EQ(expected.exit_status, 0) << expected.err;

    const char* const goes_on = "tail -c +$((half + 1)) \"$copy\"";
    const struct {
        const char* work_file;  // the session file or the transfer file
        const char* sort_ends;
    } cases[] = {{"ZEBUTmp.", goes_on}, {"ZEBUTmp.", "exit 2"},
                 {"ZEBUTmpF.", goes_on}, {"ZEBUTmpF.", "exit 2"}};
    for (const auto& [work_file, sort_ends] : cases) {
        SCOPED_TRACE(std::string(work_file) + " " + sort_ends);
        TempDir dir;
        WriteFile(dir / "FD.LOG", log);
        fs::create_directories(dir / "bin");
        // Sorts the work file into a copy of its own, writes half of it, waits, then ends.
        WriteFile(dir / "bin" / "sort",
                  "#!/bin/sh\nLC_ALL=C; export LC_ALL\n"
                  "case \"$(/bin/readlink /proc/$$/fd/0)\" in */" + std::string(work_file) +
                      "*) ;; *) exec " + *system_sort + " ;; esac\n"
                      "copy=\"$0.copy\"\n" + *system_sort + " > \"$copy\"\n"
                      "half=$(($(/usr/bin/wc -c < \"$copy\") / 2))\n"
                      "/usr/bin/head -c $half \"$copy\"\n/bin/sleep 0.3\n" + sort_ends + "\n");
        ::chmod((dir / "bin" / "sort").c_str(), 0755);
        ProcessResult r = RunZebu(dir, arguments, {{"PATH", (dir / "bin").string()}});
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.out, expected.out);
        for (const std::string& output : outputs)
            EXPECT_EQ(ReadFile(dir / output), ReadFile(plain / output)) << output;
        fs::remove_all(dir / "bin");
        std::vector<std::string> left = outputs;
        left.push_back("FD.LOG");
        std::sort(left.begin(), left.end());
        EXPECT_EQ(FileNames(dir.path()), left);
    }
}

// A sort that writes nothing: the "Out of DATA" failure with its lines, status 1, no work file
// left, and the previous report as it was.
TEST(ReportEndToEnd, EmptySortedCopyEndsWithOutOfData) {
    TempDir dir;
    WriteFile(dir / "FD.LOG", kCallsLog);
    WriteFile(dir / "ZEBURpt.Txt", "yesterday's report\r\n");
    fs::create_directories(dir / "bin");
    WriteFile(dir / "bin" / "sort", "#!/bin/sh\nexit 0\n");
    ::chmod((dir / "bin" / "sort").c_str(), 0755);
    ProcessResult r = RunZebu(dir, {}, {{"PATH", (dir / "bin").string()}});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "zebu: Out of DATA\n"
              "zebu: Sort file ZEBUTMP.$$S is Nul (Zero length). Deleting File\n"
              "zebu: You may have run out of disk space or memory.\n");
    fs::remove_all(dir / "bin");
    EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"FD.LOG", "ZEBURpt.Txt"}));
    EXPECT_EQ(ReadFile(dir / "ZEBURpt.Txt"), "yesterday's report\r\n");
}

TEST(ReportEndToEnd, FullDiskForTheReportIsAFailure) {
    TempDir dir;
    WriteFile(dir / "FD.LOG", kCallsLog);
    WriteFile(dir / "ZEBURpt.Txt", "yesterday's report\r\n");
    ProcessResult r = RunProcess(ZEBU_WITH_FAULTS_BINARY, {}, dir.path(),
                                 {{"ZEBU_TEST_FAULTS", "write ZEBURpt.Txt 1 ENOSPC"}});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "zebu: Disk full: ZEBURpt.Txt\n");
    EXPECT_EQ(ReadFile(dir / "ZEBURpt.Txt"), "yesterday's report\r\n");
    EXPECT_EQ(r.out.find("Finished"), std::string::npos);
}

}  // namespace
}  // namespace zebu::testing
