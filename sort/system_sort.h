// The system's sort program ("QSORT"): found in the absolute directories of PATH and started
// directly, never through a shell (the work file names hold "$$", which a shell would expand).
#pragma once

#include <optional>
#include <string>

#include "text/child_process.h"

namespace zebu {

// One run of `sort` with LC_ALL=C and no options, standard input `input`, standard output
// `output` (created fresh), started and not yet waited for, so that several work files can be
// sorted at the same time. While it runs, the child is registered with the clean-up of a failed
// or killed run. A run given up before Finish() (its owner is left by a failure) is stopped, and
// its unfinished copy deleted.
class SystemSortRun {
  public:
    // Starts the sort. When `sort` cannot be found or started, no `output` is left behind (a
    // stale one is deleted too) and Finish() gives false. Opening `input` or creating `output`
    // fails as any file operation does.
    static SystemSortRun Start(const std::string& input, const std::string& output);

    SystemSortRun(SystemSortRun&& other) noexcept;
    SystemSortRun& operator=(SystemSortRun&&) = delete;
    SystemSortRun(const SystemSortRun&) = delete;
    SystemSortRun& operator=(const SystemSortRun&) = delete;
    ~SystemSortRun();

    // True when the sort was started (it may still fail).
    bool Started() const { return child_.has_value(); }
    // True once the sort has ended, or when it never started (ChildProcess::HasEnded).
    bool Ended() const { return !child_ || child_->HasEnded(); }
    // Waits for the end. True when the sorted copy was made; when `sort` could not be started or
    // did not end with status 0, no `output` is left behind, so that opening the copy later
    // fails with "File not found".
    bool Finish();

  private:
    SystemSortRun(std::optional<ChildProcess> child, std::string output)
        : child_(std::move(child)), output_(std::move(output)) {}

    std::optional<ChildProcess> child_;
    std::string output_;
    bool finished_ = false;
};

// Start and Finish of one run.
bool RunSystemSort(const std::string& input, const std::string& output);

}  // namespace zebu
