#include "sort/system_sort.h"

#include <unistd.h>

#include <optional>

#include "text/child_process.h"
#include "text/file_io.h"

namespace zebu {

bool RunSystemSort(const std::string& input, const std::string& output) {
    std::optional<std::string> program = FindOnPath("sort", SearchPath());
    if (!program) {
        ::unlink(output.c_str());
        return false;
    }
    FileDescriptor in = OpenOwnFileForReading(input);
    FileDescriptor out = CreateFreshFile(output);
    std::optional<ChildProcess> sort = ChildProcess::Start({.program = *program,
                                                            .argv = {"sort"},
                                                            .stdin_fd = in.Get(),
                                                            .stdout_fd = out.Get(),
                                                            .c_locale = true});
    in = FileDescriptor();
    out = FileDescriptor();
    // A sort that did not start or did not finish leaves nothing that could pass for its result.
    if (!sort || !sort->Wait()) {
        ::unlink(output.c_str());
        return false;
    }
    return true;
}

}  // namespace zebu
