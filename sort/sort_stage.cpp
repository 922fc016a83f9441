#include "sort/sort_stage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <thread>
#include <vector>

#include "console/error_box.h"
#include "scan/work_files.h"
#include "sort/builtin_sort.h"
#include "sort/system_sort.h"
#include "text/exit_cleanup.h"
#include "text/failure.h"

namespace zebu {

namespace {

struct SortJob {
    const char* work_file;
    const char* sorted_copy;
};

// The system's sort on every file at once, each in its own child; gives false when any copy could
// not be made.
bool RunSystemSorts(const std::vector<SortJob>& jobs) {
    std::vector<SystemSortRun> runs;
    runs.reserve(jobs.size());
    for (const SortJob& job : jobs)
        runs.push_back(SystemSortRun::Start(job.work_file, job.sorted_copy));
    bool all_sorted = true;
    for (SystemSortRun& run : runs) all_sorted &= run.Finish();
    return all_sorted;
}

off_t FileSize(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 ? info.st_size : 0;
}

// The built-in sort, on as many files at a time as there are cores, up to two (which keeps the
// memory of the runs in hand: two runs of 4 MB): the largest files are taken first, and each worker
// takes the next file when it is done. The first failure is thrown once every worker has stopped.
void RunBuiltInSorts(std::vector<SortJob> jobs) {
    std::sort(jobs.begin(), jobs.end(), [](const SortJob& a, const SortJob& b) {
        return FileSize(a.work_file) > FileSize(b.work_file);
    });
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t workers = std::min<size_t>({jobs.size(), 2, cores});
    const SortLimits limits;
    std::atomic<size_t> next{0};
    std::vector<std::exception_ptr> failures(workers);
    auto work = [&](size_t worker) {
        try {
            for (size_t i = next++; i < jobs.size(); i = next++) {
                SortFileLines(jobs[i].work_file, jobs[i].sorted_copy, limits);
            }
        } catch (...) {
            failures[worker] = std::current_exception();
            next = jobs.size();  // the others stop after the file they are on
        }
    };
    std::vector<std::thread> helpers;
    {
        // The helpers hold the terminating signals for their whole life, so that a signal always
        // reaches this thread; each of them notices it at its next read or write.
        TerminatingSignalsHeld held;
        for (size_t worker = 1; worker < workers; ++worker) helpers.emplace_back(work, worker);
    }
    work(0);
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
}

}  // namespace

void RunSortStage(SortState& sort, const ScannerState& scan, ProgressDisplay& progress) {
    sort.SortProgram = kSystemSortProgram;
    std::vector<SortJob> jobs;
    auto add = [&](bool records_written, const char* work_file, const char* sorted_copy) {
        if (!records_written) return;
        progress.ShowSorting();
        jobs.push_back({work_file, sorted_copy});
    };
    add(scan.SessionRecordsWritten, kSessionWorkFile, kSortedSessionFile);
    add(scan.TransferRecordsWritten, kTransferWorkFile, kSortedTransferFile);
    add(scan.UndialableRecordsWritten, kUndialableWorkFile, kSortedUndialableFile);
    // The files are sorted at the same time. A copy the system's sort could not make brings the
    // built-in sort for every file, before any part of the report is written.
    if (!jobs.empty() && !RunSystemSorts(jobs)) {
        sort.SortProgram = kBuiltInSortProgram;
        RunBuiltInSorts(std::move(jobs));
    }
    progress.BeginReportDisplay();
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
    RemoveWorkFiles();
    ShowFailure(console, failure::kOutOfData, lines);
    if (sort.SortProgram == kBuiltInSortProgram) console.screen.SetColors(7, 0);
    throw Failure::AlreadyShown(failure::kOutOfData);
}

}  // namespace zebu
