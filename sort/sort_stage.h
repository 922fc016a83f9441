// The sort stage: each work file that received records is sorted by node address into its
// sorted copy, by the system's sort program ("QSORT") or, when that cannot be started, by the
// sort built into the program ("SORT").
#pragma once

#include <string>

#include "console/console.h"
#include "console/progress.h"
#include "scan/scanner_state.h"
#include "text/text_file.h"

namespace zebu {

inline constexpr const char* kSystemSortProgram = "QSORT";  // the system's sort
inline constexpr const char* kBuiltInSortProgram = "SORT";  // the sort built into the program

struct SortState {
    std::string SortProgram;   // "QSORT" or "SORT"
    bool SortStarted = false;  // true from just before the first session sort command on
};

// Runs the sort commands and writes the status lines. With `resume` the stage starts again at
// the session sort command (after the failure handler switched to "SORT"), without writing
// "Sorting..." before it.
void RunSortStage(SortState& sort, const ScannerState& scan, ProgressDisplay& progress,
                  bool resume = false);

// Opens the sorted session copy for Part I. When it is missing (the system's sort could not make
// it) the failure is the one that brings the fallback to the built-in sort.
void OpenSortedSessionCopy(TextReader& sorted);

// Called right after the sorted session copy was opened: when it is empty, shows the
// "Out of DATA" box and its lines, deletes the work files and ends the run (a Failure that is
// already shown).
void CheckSortedSessionFile(Console& console, const SortState& sort);

// Deletes every work file and sorted copy that exists ("ZEBUTMP?.$$?").
void DeleteAllWorkFiles();

}  // namespace zebu
