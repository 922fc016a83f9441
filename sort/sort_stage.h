// The sort stage: each work file that received records is sorted by node address into its
// sorted copy, by the system's sort program ("QSORT") or, when that cannot be used, by the sort
// built into the program ("SORT").
#pragma once

#include <string>

#include "console/console.h"
#include "console/progress.h"
#include "scan/scanner_state.h"

namespace zebu {

inline constexpr const char* kSystemSortProgram = "QSORT";  // the system's sort
inline constexpr const char* kBuiltInSortProgram = "SORT";  // the sort built into the program

struct SortState {
    std::string SortProgram;  // "QSORT", or "SORT" once the system's sort could not be used
};

// Sorts every work file that received records into its sorted copy and writes the status lines.
// The system's sort is tried first; when it cannot be started, or any of its runs ends without
// its copy, every flagged work file is sorted by the built-in sort instead and `SortProgram`
// becomes "SORT". That fallback is silent: the screen shows the same lines either way.
void RunSortStage(SortState& sort, const ScannerState& scan, ProgressDisplay& progress);

// Called right after the sorted session copy was opened: when it is empty, shows the
// "Out of DATA" box and its lines, deletes the work files and ends the run (a Failure that is
// already shown).
void CheckSortedSessionFile(Console& console, const SortState& sort);

}  // namespace zebu
