#include "sort/sort_stage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "driver/error_box.h"
#include "scan/work_files.h"
#include "sort/builtin_sort.h"
#include "sort/system_sort.h"
#include "text/failure.h"

namespace zebu {

namespace {

// Sorts one work file into its sorted copy with the current sort program. The result of the
// system's sort is not examined here: a copy it could not make is missing, and opening it
// later brings the fallback.
void RunSortCommand(const SortState& sort, const char* work_file, const char* sorted_copy) {
    if (sort.SortProgram == kSystemSortProgram) {
        RunSystemSort(work_file, sorted_copy);
    } else {
        SortFileLines(work_file, sorted_copy);
    }
}

}  // namespace

void RunSortStage(SortState& sort, const ScannerState& scan, ProgressDisplay& progress,
                  bool resume) {
    if (!resume) sort.SortProgram = kSystemSortProgram;
    if (scan.SessionRecordsWritten) {
        if (!resume) {
            sort.SortStarted = true;
            progress.ShowSorting();
        }
        RunSortCommand(sort, kSessionWorkFile, kSortedSessionFile);
    }
    if (scan.TransferRecordsWritten) {
        progress.ShowSorting();
        RunSortCommand(sort, kTransferWorkFile, kSortedTransferFile);
    }
    if (scan.UndialableRecordsWritten) {
        progress.ShowSorting();
        RunSortCommand(sort, kUndialableWorkFile, kSortedUndialableFile);
    }
    progress.BeginReportDisplay();
}

void DeleteAllWorkFiles() {
    for (const char* name :
         {kSessionWorkFile, kTransferWorkFile, kUndialableWorkFile, kCostWorkFile,
          kSortedSessionFile, kSortedTransferFile, kSortedUndialableFile}) {
        ::unlink(name);
    }
}

void CheckSortedSessionFile(Console& console, const SortState& sort) {
    struct stat info {};
    if (::stat(kSortedSessionFile, &info) != 0) ThrowSystemFailure(errno, kSortedSessionFile);
    if (info.st_size != 0) return;

    constexpr int kGreen = 10;
    std::vector<BelowBoxLine> lines = {
        {15, 15, "Sort file ZEBUTMP.$$S is Nul (Zero length). Deleting File"},
        {17, 19, "You may have run out of disk space or memory.", kGreen},
    };
    if (sort.SortProgram == kBuiltInSortProgram) {
        lines.push_back({18, 17, "You are not using QSORT.  This may be the problem.", kGreen});
        lines.push_back({19, 13,
                         "ZEBU was unable to find QSort so it tried to use DOS " + sort.SortProgram,
                         kGreen});
    }
    // The files are deleted before the box is drawn: the box ends the run either way, and the
    // screen shows the same lines.
    DeleteAllWorkFiles();
    ShowFailure(console, failure::kOutOfData, lines);
    if (sort.SortProgram == kBuiltInSortProgram) console.screen.SetColors(7, 0);
    throw Failure::AlreadyShown(failure::kOutOfData);
}

}  // namespace zebu
