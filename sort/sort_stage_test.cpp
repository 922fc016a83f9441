#include "sort/sort_stage.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include "report/report_test_support.h"
#include "scan/work_files.h"
#include "text/full_disk_test_support.h"

namespace zebu {
namespace {

using report_test::ReadBytes;
using report_test::ScratchDirectory;
using report_test::WriteBytes;
using report_test::fs::exists;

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

// Only files whose flag is set are sorted; only the session sort sets SortStarted.
TEST_F(SortStageTest, SortsTheFlaggedFilesIntoTheirCopies) {
    struct Case {
        bool session, transfer, undialable;
    } cases[] = {
        {false, false, false}, {false, true, false}, {true, false, true}, {true, true, true}};
    for (const Case& c : cases) {
        for (const char* copy : {kSortedSessionFile, kSortedTransferFile, kSortedUndialableFile}) {
            ::unlink(copy);
        }
        scan.SessionRecordsWritten = c.session;
        scan.TransferRecordsWritten = c.transfer;
        scan.UndialableRecordsWritten = c.undialable;
        sort = {};
        console.screen.MoveCursor(13, 1);
        console.screen.Write(std::string(80, ' '));
        RunSortStage(sort, scan, progress);
        EXPECT_EQ(sort.SortProgram, "QSORT");
        EXPECT_EQ(sort.SortStarted, c.session);
        EXPECT_EQ(exists(kSortedSessionFile), c.session);
        EXPECT_EQ(exists(kSortedTransferFile), c.transfer);
        EXPECT_EQ(exists(kSortedUndialableFile), c.undialable);
        bool any = c.session || c.transfer || c.undialable;
        EXPECT_EQ(console.screen.Text(13, 15, 10), any ? "Sorting..." : std::string(10, ' '));
        EXPECT_EQ(console.screen.Text(14, 15, 27), "Creating output report.....");
    }
    EXPECT_EQ(ReadBytes(kSortedUndialableFile), "5:5/5\r\n6:6/6\r\n");
}

// After the fallback every flagged file is sorted again by the built-in sort.
TEST_F(SortStageTest, ResumeSortsEverythingAgainWithTheBuiltInSort) {
    scan.SessionRecordsWritten = true;
    scan.TransferRecordsWritten = true;
    sort = {"SORT", true};
    RunSortStage(sort, scan, progress, /*resume=*/true);
    EXPECT_EQ(sort.SortProgram, "SORT");
    EXPECT_EQ(ReadBytes(kSortedSessionFile), "1:1/1\r\n2:2/2\r\n");
    EXPECT_EQ(ReadBytes(kSortedTransferFile), "3:3/3\r\n4:4/4\r\n");
    EXPECT_FALSE(exists(kSortedUndialableFile));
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

// A failure of the built-in sort in any of its workers ends the stage with that failure.
TEST_F(SortStageTest, AFailureOfTheBuiltInSortIsThrown) {
    scan.SessionRecordsWritten = scan.TransferRecordsWritten = scan.UndialableRecordsWritten = true;
    sort = {"SORT", true};
    int number = 0;
    try {
        FullDiskAfter full(2);
        RunSortStage(sort, scan, progress, /*resume=*/true);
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
        sort = {program, true};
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
    sort = {"QSORT", true};
    CheckSortedSessionFile(console, sort);
    EXPECT_TRUE(exists(kSessionWorkFile));
    EXPECT_EQ(console.screen.Beeps(), 0);
}

}  // namespace
}  // namespace zebu
