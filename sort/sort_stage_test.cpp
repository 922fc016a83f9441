#include "sort/sort_stage.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "report/report_test_support.h"
#include "scan/work_files.h"
#include "text/file_faults.h"

namespace zebu {
namespace {

using report_test::ReadBytes;
using report_test::ScratchDirectory;
using report_test::WriteBytes;
using report_test::fs::exists;

// The file's bytes, or "-" when there is no such file.
std::string ReadOr(const char* path) {
    return exists(path) ? ReadBytes(path) : "-";
}

class SortStageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteBytes(kSessionWorkFile, "2:2/2\r\n1:1/1\r\n");
        WriteBytes(kTransferWorkFile, "4:4/4\r\n3:3/3\r\n");
        WriteBytes(kUndialableWorkFile, "6:6/6\r\n5:5/5\r\n");
        WriteBytes(kCostWorkFile, "heading\r\n");
        console.plain_err = errors;
    }
    void TearDown() override { std::fclose(errors); }

    ScratchDirectory dir;
    Console console;
    ProgressDisplay progress{console, "FD.LOG"};
    ScannerState scan;
    SortState sort;
    std::FILE* errors = std::tmpfile();
};

// Only files whose flag is set are sorted, by the system's sort or, without it, by the built-in
// one; the status lines are the same either way.
TEST_F(SortStageTest, SortsTheFlaggedFilesIntoTheirCopies) {
    struct Case {
        bool session, transfer, undialable;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false},
                 {false, false, true},  {true, false, true},  {true, true, true}};
    const char* const path = std::getenv("PATH");
    for (bool system_sort : {true, false}) {
        report_test::PathSetting search_path(system_sort && path ? path : "");
        for (const Case& c : cases) {
            for (const char* copy :
                 {kSortedSessionFile, kSortedTransferFile, kSortedUndialableFile}) {
                ::unlink(copy);
            }
            scan.SessionRecordsWritten = c.session;
            scan.TransferRecordsWritten = c.transfer;
            scan.UndialableRecordsWritten = c.undialable;
            sort = {};
            console.screen.MoveCursor(13, 1);
            console.screen.Write(std::string(80, ' '));
            RunSortStage(sort, scan, progress);
            bool any = c.session || c.transfer || c.undialable;
            // Nothing to sort never tries the system's sort, so never finds it missing.
            EXPECT_EQ(sort.SortProgram, !any || system_sort ? "QSORT" : "SORT");
            EXPECT_EQ(ReadOr(kSortedSessionFile), c.session ? "1:1/1\r\n2:2/2\r\n" : "-");
            EXPECT_EQ(ReadOr(kSortedTransferFile), c.transfer ? "3:3/3\r\n4:4/4\r\n" : "-");
            EXPECT_EQ(ReadOr(kSortedUndialableFile), c.undialable ? "5:5/5\r\n6:6/6\r\n" : "-");
            EXPECT_EQ(console.screen.Text(13, 15, 10), any ? "Sorting..." : std::string(10, ' '));
            EXPECT_EQ(console.screen.Text(14, 15, 27), "Creating output report.....");
        }
    }
}

// The three system sorts run at the same time: each one, a stand-in that waits until all three
// have started, writes how many it saw before its sorted lines.
TEST_F(SortStageTest, TheSystemSortsRunAtTheSameTime) {
    WriteBytes(
        "sort",
        "#!/bin/sh\nPATH=/usr/bin:/bin\ntouch \"started.$$\"\n"
        "for i in $(seq 100); do [ $(ls started.* | wc -l) -ge 3 ] && break; sleep 0.05; done\n"
        "ls started.* | wc -l | tr -d ' '\nexec sort\n");
    ::chmod("sort", 0755);
    report_test::PathSetting path(dir.Path().string());
    scan.SessionRecordsWritten = scan.TransferRecordsWritten = scan.UndialableRecordsWritten = true;
    RunSortStage(sort, scan, progress);
    EXPECT_EQ(ReadBytes(kSortedSessionFile), "3\n1:1/1\r\n2:2/2\r\n");
    EXPECT_EQ(ReadBytes(kSortedTransferFile), "3\n3:3/3\r\n4:4/4\r\n");
    EXPECT_EQ(ReadBytes(kSortedUndialableFile), "3\n5:5/5\r\n6:6/6\r\n");
}

// A stand-in for the system's sort: it sorts, after doing `session` when its input is the session
// work file and `transfer` when it is the transfer work file.
void WriteSortStandIn(const std::string& session, const std::string& transfer) {
    WriteBytes("sort", "#!/bin/sh\nPATH=/usr/bin:/bin\ninput=$(cat)\ncase \"$input\" in\n"
                       "  2:2/2*) " + session + " ;;\n"
                       "  4:4/4*) " + transfer + " ;;\n"
                       "esac\nprintf '%s\\n' \"$input\" | sort\n");
    ::chmod("sort", 0755);
}
// Waits for the file "go", five seconds at most.
constexpr const char* kSlow = "for i in $(seq 250); do [ -e go ] && break; sleep 0.02; done";
constexpr const char* kFail = "exit 1";
constexpr const char* kNothing = "exit 0";

// Each part waits only for the copy it reads: the session copy is there while the transfer file
// is still being sorted.
TEST_F(SortStageTest, ACopyIsThereWhileAnotherIsStillBeingSorted) {
    WriteSortStandIn(":", kSlow);
    report_test::PathSetting path(dir.Path().string());
    scan.SessionRecordsWritten = scan.TransferRecordsWritten = true;
    SortStage stage(sort, scan, progress);
    stage.AwaitCopy(kSortedSessionFile);
    EXPECT_EQ(ReadBytes(kSortedSessionFile), "1:1/1\r\n2:2/2\r\n");
    EXPECT_NE(ReadOr(kSortedTransferFile), "3:3/3\r\n4:4/4\r\n");
    WriteBytes("go", "");
    stage.AwaitCopy(kSortedTransferFile);
    EXPECT_EQ(ReadBytes(kSortedTransferFile), "3:3/3\r\n4:4/4\r\n");
    EXPECT_EQ(sort.SortProgram, "QSORT");
}

// A run of the system's sort that fails after another copy was awaited still brings the
// built-in sort for every file. An empty session copy waits for every sort, so that it is the
// copy (and the sort program) the whole stage leaves.
TEST_F(SortStageTest, ALaterFailureOfTheSystemSortBringsTheBuiltInSortForEveryFile) {
    struct Case {
        const char* name;
        const char* session;
        const char* session_copy_at_first;  // when Part I would read it
    } cases[] = {{"a session copy made", ":", "1:1/1\r\n2:2/2\r\n"},
                 {"an empty session copy", kNothing, "1:1/1\r\n2:2/2\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* copy : {kSortedSessionFile, kSortedTransferFile, kSortedUndialableFile})
            ::unlink(copy);
        WriteSortStandIn(c.session, kFail);
        report_test::PathSetting path(dir.Path().string());
        scan.SessionRecordsWritten = scan.TransferRecordsWritten = scan.UndialableRecordsWritten =
            true;
        sort = {};
        SortStage stage(sort, scan, progress);
        stage.AwaitCopy(kSortedSessionFile);
        EXPECT_EQ(ReadBytes(kSortedSessionFile), c.session_copy_at_first);
        stage.AwaitCopy(kSortedTransferFile);
        stage.AwaitAll();
        EXPECT_EQ(sort.SortProgram, "SORT");
        EXPECT_EQ(ReadBytes(kSortedSessionFile), "1:1/1\r\n2:2/2\r\n");
        EXPECT_EQ(ReadBytes(kSortedTransferFile), "3:3/3\r\n4:4/4\r\n");
        EXPECT_EQ(ReadBytes(kSortedUndialableFile), "5:5/5\r\n6:6/6\r\n");
    }
}

// Flags the session and transfer files and puts a stand-in sort in the directory whose transfer
// sort writes `first`, waits for the file "go", then does `then`.
void PauseTheTransferSort(ScannerState& scan, SortState& sort, const std::string& first,
                          const std::string& then) {
    ::unlink("go");
    WriteSortStandIn(":", "printf '" + first + "'; " + kSlow + "; " + then);
    scan.SessionRecordsWritten = scan.TransferRecordsWritten = true;
    sort = {};
}

// The transfer copy read while the system's sort writes it: the reader waits at the end of the
// first line until the sort writes the rest or ends. When the sort fails there, what was read
// does not count, and the built-in sort has made every copy; a reading given up ends at once.
TEST_F(SortStageTest, ACopyIsReadWhileTheSortWritesIt) {
    struct Case {
        const char* name;
        const char* sort_ends;
        bool give_up;
        std::vector<std::string> lines_read;
        bool confirmed;
    } cases[] = {
        {"the sort ends well", "printf '4:4/4\\r\\n'; exit 0", false, {"3:3/3", "4:4/4"}, true},
        {"the sort fails", "exit 2", false, {"3:3/3"}, false},
        {"the reading is given up", "printf '4:4/4\\r\\n'; exit 0", true, {"3:3/3"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PauseTheTransferSort(scan, sort, "3:3/3\\r\\n", c.sort_ends);
        report_test::PathSetting path(dir.Path().string());
        SortStage stage(sort, scan, progress);
        sort.Running = &stage;
        TextReader reader;
        FollowedCopy copy(sort, kSortedTransferFile, reader);
        std::vector<std::string> lines{reader.ReadTextLine()};
        if (c.give_up) reader.StopFollowing();
        std::thread go([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            WriteBytes("go", "");
        });
        while (!reader.AtEndOfFile()) lines.push_back(reader.ReadTextLine());
        go.join();
        EXPECT_EQ(lines, c.lines_read);
        EXPECT_EQ(copy.Confirm(), c.confirmed);
        EXPECT_EQ(sort.SortProgram, c.confirmed ? "QSORT" : "SORT");
        EXPECT_EQ(ReadBytes(kSortedTransferFile), "3:3/3\r\n4:4/4\r\n");
        sort.Running = nullptr;
    }
}

// A failure of the reading of a followed copy (a record cut short where the sort stopped) counts
// only when the sort ends well; after a failed sort the rows just end, and the copy is withdrawn.
TEST_F(SortStageTest, AReadingFailureCountsOnlyWhenTheSortEndsWell) {
    struct RowsThatFail {
        const int* Next() { throw Failure(failure::kInputPastEnd, kSortedTransferFile); }
    };
    for (bool sort_fails : {true, false}) {
        SCOPED_TRACE(sort_fails ? "the sort fails" : "the sort ends well");
        PauseTheTransferSort(scan, sort, "3:3/3",
                             sort_fails ? "exit 2" : "printf '\\r\\n4:4/4\\r\\n'");
        report_test::PathSetting path(dir.Path().string());
        SortStage stage(sort, scan, progress);
        sort.Running = &stage;
        TextReader reader;
        FollowedCopy copy(sort, kSortedTransferFile, reader);
        WriteBytes("go", "");
        RowsThatFail rows;
        if (sort_fails) {
            EXPECT_EQ(copy.Next(rows), nullptr);
            EXPECT_FALSE(copy.Confirm());
        } else {
            EXPECT_EQ(report_test::FailureNumberOf([&] { copy.Next(rows); }),
                      failure::kInputPastEnd);
            EXPECT_TRUE(copy.Confirm());
        }
        sort.Running = nullptr;
    }
}

// A failure of the built-in sort in any of its workers ends the stage with that failure.
TEST_F(SortStageTest, AFailureOfTheBuiltInSortIsThrown) {
    scan.SessionRecordsWritten = scan.TransferRecordsWritten = scan.UndialableRecordsWritten = true;
    report_test::PathSetting no_programs("");
    int number = 0;
    FaultPlan plan;
    plan.FailWrites("", 1, ENOSPC);  // every file: whichever worker writes first fails
    ScopedFileFaults faults(plan);
    try {
        RunSortStage(sort, scan, progress);
    } catch (const Failure& f) {
        number = f.Number();
    }
    EXPECT_EQ(number, failure::kDiskFull);
}

TEST_F(SortStageTest, EmptySessionCopyShowsTheBoxDeletesTheWorkFilesAndEnds) {
    for (const char* program : {"QSORT", "SORT"}) {
        SetUp();
        WriteBytes(kSortedSessionFile, "");
        WriteBytes(kSortedTransferFile, "x\r\n");
        WriteBytes("ZEBURpt.Txt", "kept");
        sort = {program};
        int number = 0;
        bool shown = false;
        try {
            CheckSortedSessionFile(console, sort);
        } catch (const Failure& f) {
            number = f.Number();
            shown = f.IsAlreadyShown();
        }
        EXPECT_EQ(number, failure::kOutOfData);
        EXPECT_TRUE(shown);
        for (const char* name : {kSessionWorkFile, kTransferWorkFile, kUndialableWorkFile,
                                 kCostWorkFile, kSortedSessionFile, kSortedTransferFile}) {
            EXPECT_FALSE(exists(name)) << name;
        }
        EXPECT_TRUE(exists("ZEBURpt.Txt"));

        const Screen& screen = console.screen;
        EXPECT_EQ(screen.Text(11, 35, 11), "Out of DATA");
        EXPECT_EQ(screen.Text(15, 15, 57),
                  "Sort file ZEBUTMP.$$S is Nul (Zero length). Deleting File");
        EXPECT_EQ(screen.Text(17, 19, 45), "You may have run out of disk space or memory.");
        EXPECT_EQ(screen.At(17, 19).attribute, 0x0A);
        bool with_sort = std::string(program) == "SORT";
        EXPECT_EQ(screen.Text(18, 17, 50) == "You are not using QSORT.  This may be the problem.",
                  with_sort);
        EXPECT_EQ(
            screen.Text(19, 13, 57) == "ZEBU was unable to find QSort so it tried to use DOS SORT",
            with_sort);
        EXPECT_EQ(screen.Attribute(), with_sort ? 0x07 : 0x0A);
        // Clear the model for the next program.
        console.screen = Screen();
    }
}

TEST_F(SortStageTest, ASessionCopyWithLinesPassesTheCheck) {
    WriteBytes(kSortedSessionFile, "x\r\n");
    sort = {"QSORT"};
    CheckSortedSessionFile(console, sort);
    EXPECT_TRUE(exists(kSessionWorkFile));
    EXPECT_EQ(console.screen.Beeps(), 0);
}

}  // namespace
}  // namespace zebu
