// Helpers of the text layer's tests.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "text/failure.h"

namespace zebu {

// The number of the Failure that `action` throws; 0 when it throws none.
inline int FailureNumberOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& f) {
        return f.Number();
    }
    return 0;
}

// For tests of what is process-wide (signal handling, the standard descriptors): a case runs in a
// child process of its own, and the test looks at how it ended.

// Runs `body` in a child process; gives its exit status, or 128 + the signal that ended it. A
// body that returns ends the child with status 0.
inline int EndOfChild(const std::function<void()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace zebu
