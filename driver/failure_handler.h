// The one place where failures end up.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "console/console.h"

namespace zebu {

// What an exception stands for: a zebu::Failure as it is; running out of memory is failure 7,
// anything else unexpected 51 "Internal error".
struct FailureFacts {
    int number = 0;
    std::string path;
    std::vector<std::string> lines;  // below the message
    bool already_shown = false;
    int stop_signal = 0;  // the terminating signal of Failure::Stopped
};
FailureFacts FactsOf(std::exception_ptr failure);

// Handles the failure in `failure`: removes the run's unfinished files (unless the work files
// are to be kept, only the unpublished outputs) and stops what the run started. A run stopped by
// a terminating signal then ends by that signal; otherwise the error box is shown (unless the
// step that found it has shown it already), and the program then ends with status 1.
void FailureHandler(std::exception_ptr failure, Console& console);

}  // namespace zebu
