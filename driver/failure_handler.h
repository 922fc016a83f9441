// The one place where failures end up.
#pragma once

#include <exception>
#include <string>

#include "console/console.h"
#include "sort/sort_stage.h"

namespace zebu {

enum class AfterFailure { ResumeSortStage, EndProgram };

// What an exception stands for: a zebu::Failure as it is; running out of memory is failure 7,
// anything else unexpected 51 "Internal error".
struct FailureFacts {
    int number = 0;
    std::string path;
    bool already_shown = false;
    bool sorted_copy_missing = false;
};
FailureFacts FactsOf(std::exception_ptr failure);

// Handles the failure in `failure`. The sorted session copy missing because the system's sort
// could not make it, while the system's sort is in use and the sort stage has begun, switches to
// the built-in sort and lets the run resume at the sort stage. Any other failure stops what the
// run started and removes its unfinished files (unless the work files are to be kept, only the
// unpublished outputs), shows the error box (unless the step that found it has shown it already)
// and ends the program with exit status 1.
AfterFailure FailureHandler(std::exception_ptr failure, Console& console, SortState& sort);

}  // namespace zebu
