// The sort stage: each work file that received records is sorted by node address into its
// sorted copy, by the system's sort program ("QSORT") or, when that cannot be used, by the sort
// built into the program ("SORT").
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"
#include "console/progress.h"
#include "scan/scanner_state.h"
#include "sort/system_sort.h"
#include "text/failure.h"
#include "text/text_file.h"

namespace zebu {

inline constexpr const char* kSystemSortProgram = "QSORT";  // the system's sort
inline constexpr const char* kBuiltInSortProgram = "SORT";  // the sort built into the program

class SortStage;

struct SortState {
    std::string SortProgram;  // "QSORT", or "SORT" once the system's sort could not be used
    // The sort stage while the report is built: parts wait through it for the copies they read
    // (AwaitSortedCopy, FollowedCopy). Null when every sorted copy is complete.
    SortStage* Running = nullptr;
};

// The sort stage while it runs. Every work file that received records is sorted into its sorted
// copy, all at the same time, and each part of the report waits only for the copy it reads, so
// Part I is built while the larger transfer file is still being sorted.
//
// The system's sort is tried first. When it cannot be started, every flagged work file is sorted
// by the built-in sort: the largest on a thread of its own, the others at once. When a run of the
// system's sort ends without its copy, every flagged work file is sorted by the built-in sort,
// once every run has ended. Either way `SortProgram` becomes "SORT" and the report is the same:
// a sorted copy holds the same lines whichever sort made it. That fallback is silent: the screen
// shows the same lines either way.
class SortStage {
  public:
    // Starts the sorts and writes the status lines.
    SortStage(SortState& sort, const ScannerState& scan, ProgressDisplay& progress);
    SortStage(const SortStage&) = delete;
    SortStage& operator=(const SortStage&) = delete;
    // Stops the system's sorts still running and waits for the built-in sort's thread.
    ~SortStage();

    // Waits until `sorted_copy` is complete. An empty copy waits for every sort first, so that
    // the sort program it is judged by is the one that made it.
    void AwaitCopy(const char* sorted_copy);
    // Waits until every copy is complete; a failure of the built-in sort is thrown here.
    void AwaitAll();
    // The run of the system's sort that is making `sorted_copy`, until it is awaited; null when
    // the built-in sort makes the copy.
    const SystemSortRun* RunMaking(const char* sorted_copy) const;

  private:
    struct Job;
    void StartBuiltInSorts();
    void FallBackToBuiltInSort();
    void AwaitHelper();

    SortState& sort_;
    std::vector<std::unique_ptr<Job>> jobs_;
    std::thread helper_;               // the built-in sort of the largest file, while it runs
    const char* helper_copy_ = nullptr;  // its copy
    std::exception_ptr helper_failure_;
};

// A sorted copy opened for the part that reads it. A copy that the system's sort is still writing
// is read as it is written (the sort writes its lines in order, as it makes its last merge), so
// the part works while the sort ends; whether what was read is the sort's result is known once
// the sort has ended (Confirm). Any other copy is awaited first, as AwaitSortedCopy does. The
// records read on a thread of their own let the copy go before that thread stops (SortedRecords).
class FollowedCopy final : public FileBeingWritten {
  public:
    // Opens `sorted_copy` into `reader`, which reads it on any thread while this object lives.
    FollowedCopy(SortState& sort, const char* sorted_copy, TextReader& reader);

    // On the reading thread, at the end of what the sort has written so far.
    bool WaitForMore() override;
    // Waits until the copy is complete, once everything of it was read. False when the copy read
    // is not the sort's result: that sort failed, and the built-in sort has made every copy again
    // (the part is to be built again from them).
    bool Confirm();
    // The next of `rows` read from the copy (SortedRecords, LaidOutRecords). A failure of the
    // reading counts only when the copy is the sort's result: a sort that failed may have ended
    // inside a record. When it is not, the rows end here and Confirm() gives false.
    template <typename Rows>
    auto Next(Rows& rows) -> decltype(rows.Next()) {
        try {
            return rows.Next();
        } catch (const Failure& failure) {
            if (writer_ == nullptr || failure.StopSignal() != 0 || Confirm()) throw;
            return nullptr;
        }
    }

  private:
    SortState& sort_;
    const char* sorted_copy_;
    const SystemSortRun* writer_ = nullptr;  // the system's sort writing the copy, when followed
    std::optional<bool> confirmed_;  // Confirm()'s answer, once given
};

// The whole stage at once: starts the sorts and waits for every copy.
void RunSortStage(SortState& sort, const ScannerState& scan, ProgressDisplay& progress);

// Waits until `sorted_copy` is complete when the sort stage still runs (`sort.Running`).
void AwaitSortedCopy(const SortState& sort, const char* sorted_copy);

// Called right after the sorted session copy was opened: when it is empty, shows the
// "Out of DATA" box and its lines, deletes the work files and ends the run (a Failure that is
// already shown).
void CheckSortedSessionFile(Console& console, const SortState& sort);

}  // namespace zebu
