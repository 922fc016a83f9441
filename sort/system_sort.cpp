/*
 * Runs the system's `sort` as a child process that writes a sorted copy, so that a copy is left
 * behind only by a run that ended well. Start looks the program up on the search path and opens
 * both files; Finish waits once and deletes the output on any failure; the destructor stops a run
 * that was never finished and deletes its output. A moved-from run counts as finished, so only the
 * new owner acts on the child.
 */
#include "sort/system_sort.h"

#include <unistd.h>

#include <utility>

#include "text/file_io.h"

namespace zebu {

SystemSortRun SystemSortRun::Start(const std::string& input, const std::string& output) {
    std::optional<std::string> program = FindOnPath("sort", SearchPath());
    // With no child to run, deleting a stale output here is what lets Finish later give false with
    // no copy left.
    if (!program) {
        ::unlink(output.c_str());
        return SystemSortRun(std::nullopt, output);
    }
    FileDescriptor in = OpenOwnFileForReading(input);
    FileDescriptor out = CreateFreshFile(output);
    return SystemSortRun(ChildProcess::Start({.program = *program,
                                              .argv = {"sort"},
                                              .stdin_fd = in.Get(),
                                              .stdout_fd = out.Get(),
                                              .c_locale = true}),
                         output);
}

SystemSortRun::SystemSortRun(SystemSortRun&& other) noexcept
    : child_(std::move(other.child_)),
      output_(std::move(other.output_)),
      finished_(std::exchange(other.finished_, true)) {
    // A moved optional still holds a value, so it is emptied: the old run then reports not started
    // and ended.
    other.child_.reset();
}

SystemSortRun::~SystemSortRun() {
    if (finished_) return;
    child_.reset();  // stops and reaps a sort still running
    ::unlink(output_.c_str());
}

bool SystemSortRun::Finish() {
    // A second Finish gives false even when the first one gave true.
    if (finished_) return false;
    finished_ = true;
    // A sort that did not start or did not finish leaves nothing that could pass for its result.
    if (!child_ || !child_->Wait()) {
        ::unlink(output_.c_str());
        return false;
    }
    return true;
}

bool RunSystemSort(const std::string& input, const std::string& output) {
    return SystemSortRun::Start(input, output).Finish();
}

}  // namespace zebu
