#include "sort/sort_stage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <exception>
#include <optional>
#include <string_view>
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

struct SortStage::Job {
    SortJob files;
    std::optional<SystemSortRun> run;  // the system's sort, until it has ended
};

SortStage::SortStage(SortState& sort, const ScannerState& scan, ProgressDisplay& progress)
    : sort_(sort) {
    sort.SortProgram = kSystemSortProgram;
    auto add = [&](bool records_written, const char* work_file, const char* sorted_copy) {
        if (!records_written) return;
        progress.ShowSorting();
        jobs_.push_back(std::make_unique<Job>(Job{{work_file, sorted_copy}, std::nullopt}));
    };
    add(scan.SessionRecordsWritten, kSessionWorkFile, kSortedSessionFile);
    add(scan.TransferRecordsWritten, kTransferWorkFile, kSortedTransferFile);
    add(scan.UndialableRecordsWritten, kUndialableWorkFile, kSortedUndialableFile);
    bool all_started = true;
    for (auto& job : jobs_) {
        job->run.emplace(SystemSortRun::Start(job->files.work_file, job->files.sorted_copy));
        all_started &= job->run->Started();
    }
    if (!all_started) {
        for (auto& job : jobs_) job->run->Finish();
        for (auto& job : jobs_) job->run.reset();
        sort.SortProgram = kBuiltInSortProgram;
        StartBuiltInSorts();
    }
    progress.BeginReportDisplay();
}

SortStage::~SortStage() {
    if (helper_.joinable()) helper_.join();
}

// The largest file on a thread of its own when there is a core for it, the others here at once.
void SortStage::StartBuiltInSorts() {
    std::vector<SortJob> jobs;
    for (const auto& job : jobs_) jobs.push_back(job->files);
    std::sort(jobs.begin(), jobs.end(), [](const SortJob& a, const SortJob& b) {
        return FileSize(a.work_file) > FileSize(b.work_file);
    });
    if (jobs.size() >= 2 && std::thread::hardware_concurrency() >= 2) {
        const SortJob largest = jobs.front();
        jobs.erase(jobs.begin());
        helper_copy_ = largest.sorted_copy;
        // The helper holds the terminating signals for its whole life, so that a signal always
        // reaches this thread; it notices one at its next read or write.
        TerminatingSignalsHeld held;
        helper_ = std::thread([this, largest] {
            try {
                SortFileLines(largest.work_file, largest.sorted_copy, SortLimits{});
            } catch (...) {
                helper_failure_ = std::current_exception();
            }
        });
    }
    try {
        for (const SortJob& job : jobs) SortFileLines(job.work_file, job.sorted_copy, SortLimits{});
    } catch (...) {
        if (helper_.joinable()) helper_.join();  // the stage is not made: nobody else waits
        throw;
    }
}

void SortStage::AwaitHelper() {
    if (helper_.joinable()) helper_.join();
    if (helper_failure_) std::rethrow_exception(helper_failure_);
}

// Every run of the system's sort ends first; then the built-in sort makes every copy again.
void SortStage::FallBackToBuiltInSort() {
    for (auto& job : jobs_) {
        if (job->run) job->run->Finish();
        job->run.reset();
    }
    sort_.SortProgram = kBuiltInSortProgram;
    std::vector<SortJob> jobs;
    for (const auto& job : jobs_) jobs.push_back(job->files);
    RunBuiltInSorts(std::move(jobs));
}

void SortStage::AwaitCopy(const char* sorted_copy) {
    if (helper_copy_ != nullptr && std::string_view(helper_copy_) == sorted_copy)
        return AwaitHelper();
    for (auto& job : jobs_) {
        if (std::string_view(job->files.sorted_copy) != sorted_copy || !job->run) continue;
        const bool made = job->run->Finish();
        job->run.reset();
        if (!made) return FallBackToBuiltInSort();
    }
    if (FileSize(sorted_copy) == 0) AwaitAll();
}

void SortStage::AwaitAll() {
    bool all_made = true;
    for (auto& job : jobs_) {
        if (job->run) all_made &= job->run->Finish();
        job->run.reset();
    }
    if (!all_made) FallBackToBuiltInSort();
    AwaitHelper();
}

const SystemSortRun* SortStage::RunMaking(const char* sorted_copy) const {
    for (const auto& job : jobs_) {
        if (std::string_view(job->files.sorted_copy) == sorted_copy && job->run &&
            job->run->Started())
            return &*job->run;
    }
    return nullptr;
}

namespace {

// A short nap: the sort writes its lines about as fast as a part reads them, so a reader that has
// caught up with it waits a moment only.
constexpr std::chrono::microseconds kFollowNap{200};

}  // namespace

FollowedCopy::FollowedCopy(SortState& sort, const char* sorted_copy, TextReader& reader)
    : sort_(sort), sorted_copy_(sorted_copy) {
    if (sort.Running != nullptr) writer_ = sort.Running->RunMaking(sorted_copy);
    // A copy is followed once it has begun: one the sort ends without a byte of is judged as
    // every complete copy is.
    while (writer_ != nullptr && FileSize(sorted_copy) == 0) {
        if (!WaitForMore()) writer_ = nullptr;
        ThrowIfStopped();
    }
    if (writer_ == nullptr) AwaitSortedCopy(sort, sorted_copy);
    reader.Open(sorted_copy);
    if (writer_ != nullptr) reader.Follow(this);
}

bool FollowedCopy::WaitForMore() {
    if (writer_->Ended()) return false;
    std::this_thread::sleep_for(kFollowNap);
    return true;
}

bool FollowedCopy::Confirm() {
    if (writer_ == nullptr) return true;
    if (!confirmed_) {
        // A failed run of the system's sort brings the built-in sort, which changes the program.
        const std::string program = sort_.SortProgram;
        sort_.Running->AwaitCopy(sorted_copy_);
        confirmed_ = sort_.SortProgram == program;
    }
    return *confirmed_;
}

void RunSortStage(SortState& sort, const ScannerState& scan, ProgressDisplay& progress) {
    SortStage(sort, scan, progress).AwaitAll();
}

void AwaitSortedCopy(const SortState& sort, const char* sorted_copy) {
    if (sort.Running != nullptr) sort.Running->AwaitCopy(sorted_copy);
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
