// Runs a built program as a child, the way a shell or cron would, and collects what it wrote.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zebu::testing {

// The exit status of a child that did not end in time and was killed.
inline constexpr int kTimedOut = -2;

struct ProcessResult {
    int exit_status = -1;  // 128 + signal when the child was killed
    std::string out;
    std::string err;
    long peak_memory_kb = 0;  // the child's peak resident memory (and that of children it waited for)
};

// Runs `program` with `arguments` in `directory`, standard input from /dev/null, standard
// output and error captured through pipes (so neither is a terminal). `environment` replaces
// or adds variables (an empty value for "PATH" leaves PATH empty).
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory,
                         const std::map<std::string, std::string>& environment = {});

// A child started as RunProcess starts it, still running. Wait() collects its output and
// status; a test may send it signals meanwhile. With a `limit`, a child still running after it
// is killed and the status is kTimedOut.
struct StartedProcess {
    pid_t pid = -1;
    int out_fd = -1;
    int err_fd = -1;
    std::string err_read;  // standard error read before Wait(), which gives it with the rest
    ProcessResult Wait(std::chrono::milliseconds limit = std::chrono::milliseconds(0));
    // Reads standard error, while the child runs, until it holds `text` or `limit` has passed;
    // true when it does.
    bool ErrorShows(const std::string& text, std::chrono::milliseconds limit);
};
StartedProcess StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                            const std::filesystem::path& directory,
                            const std::map<std::string, std::string>& environment = {});

// Runs `program` as RunProcess does, but with standard input, output and error on a pseudo-
// terminal of 80 x 25 that passes bytes unchanged; the variables in `unset` are removed from the
// environment. `out` holds everything written to the terminal; `err` stays empty.
ProcessResult RunOnPseudoTerminal(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  const std::filesystem::path& directory,
                                  const std::map<std::string, std::string>& environment,
                                  const std::vector<std::string>& unset = {});

// A fresh temporary directory, removed when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
// The names in a directory, hidden ones included, in byte order.
std::vector<std::string> FileNames(const std::filesystem::path& directory);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace zebu::testing
