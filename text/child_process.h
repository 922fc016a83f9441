// Programs the analyzer starts (the system's sort, a decompressor): found only in the absolute
// directories of PATH, started directly (never through a shell: the work file names hold "$$"),
// and stopped and reaped if the program ends early, so nothing it started writes into the
// directory after it has gone.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zebu {

// The first executable regular file called `name` in the directories of `path_list` (a PATH
// value). Empty and relative entries (".", "bin") are skipped: a program planted in the working
// directory is never run.
std::optional<std::string> FindOnPath(std::string_view name, std::string_view path_list);

// The PATH of this process; when none is set, the system's default search path.
std::string SearchPath();

struct ChildSpec {
    std::string program;            // the file to run
    std::vector<std::string> argv;  // argv[0] first
    int stdin_fd = -1;              // -1: /dev/null
    int stdout_fd = -1;             // -1: /dev/null
    bool c_locale = false;          // LC_ALL=C in its environment (plain byte order)
};

// A started child. Its standard error goes to /dev/null: the screen belongs to the status
// lines, and no byte of it may reach the terminal raw. It starts with no blocked signals and
// the default actions of the signals that end it.
class ChildProcess {
  public:
    // Starts the child; nullopt when it could not be started. From here until Wait() has
    // reaped it, a failure or a signal stops it (SIGTERM) and reaps it.
    static std::optional<ChildProcess> Start(const ChildSpec& spec);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Stops a child that is still running (SIGTERM, then SIGKILL after a short wait) and reaps it;
    // while a terminating signal ends the run, leaves it to the clean-up (exit_cleanup.h).
    ~ChildProcess();

    // Waits for the end; true when it ended with status 0. A terminating signal ends the wait
    // (Failure::Stopped).
    bool Wait();
    // True once the child has ended (not yet reaped: Wait() still gives its status). Looks
    // without waiting, and may be asked on another thread while nobody waits for the child.
    bool HasEnded() const;

  private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
};

}  // namespace zebu
