#include "sort/sort_stage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "console/error_box.h"
#include "scan/work_files.h"
#include "sort/builtin_sort.h"
#include "sort/system_sort.h"
#include "text/failure.h"

namespace zebu {

namespace {

// Sorts one work file into its sorted copy with the current sort program. Gives false when the
// system's sort made no copy; the built-in sort throws its failures.
bool RunSortCommand(const SortState& sort, const char* work_file, const char* sorted_copy) {
    if (sort.SortProgram == kSystemSortProgram) return RunSystemSort(work_file, sorted_copy);
    SortFileLines(work_file, sorted_copy);
    return true;
}

}  // namespace

void RunSortStage(SortState& sort, const ScannerState& scan, ProgressDisplay& progress,
                  bool resume) {
    if (!resume) sort.SortProgram = kSystemSortProgram;
    bool all_sorted = true;
    if (scan.SessionRecordsWritten) {
        if (!resume) {
            sort.SortStarted = true;
            progress.ShowSorting();
        }
        all_sorted &= RunSortCommand(sort, kSessionWorkFile, kSortedSessionFile);
    }
    if (scan.TransferRecordsWritten) {
        progress.ShowSorting();
        all_sorted &= RunSortCommand(sort, kTransferWorkFile, kSortedTransferFile);
    }
    if (scan.UndialableRecordsWritten) {
        progress.ShowSorting();
        all_sorted &= RunSortCommand(sort, kUndialableWorkFile, kSortedUndialableFile);
    }
    // A copy the system's sort could not make must bring the fallback before any part of the
    // report is written: when Part I opens the session copy, not when a later part would (it
    // would write Part I a second time).
    if (!all_sorted) ::unlink(kSortedSessionFile);
    progress.BeginReportDisplay();
}

void OpenSortedSessionCopy(TextReader& sorted) {
    try {
        sorted.Open(kSortedSessionFile);
    } catch (const Failure& f) {
        if (f.Number() == failure::kFileNotFound) throw Failure::SortedCopyMissing(f.Path());
        throw;
    }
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
