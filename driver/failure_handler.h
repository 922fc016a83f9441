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
};
FailureFacts FactsOf(std::exception_ptr failure);

// Handles the failure in `failure`: stops what the run started and removes its unfinished files
// (unless the work files are to be kept, only the unpublished outputs), shows the error box
// (unless the step that found it has shown it already). The program then ends with status 1.
void FailureHandler(std::exception_ptr failure, Console& console);

}  // namespace zebu
