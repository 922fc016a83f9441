// The one place where failures end up.
#pragma once

#include <exception>

#include "console/console.h"
#include "sort/sort_stage.h"

namespace zebu {

enum class AfterFailure { ResumeSortStage, EndProgram };

// Handles the failure in `failure` (a zebu::Failure; running out of memory counts as failure 7,
// anything else unexpected as 51 "Internal error"). A "File not found" while the system's sort
// is in use and the sort stage has begun switches to the built-in sort and lets the run resume
// at the sort stage. Any other failure is shown in the error box (unless the step that found it
// has shown it already) and ends the program with exit status 1.
AfterFailure FailureHandler(std::exception_ptr failure, Console& console, SortState& sort);

// The failure number that an exception stands for.
int FailureNumberOf(std::exception_ptr failure, bool& already_shown);

}  // namespace zebu
