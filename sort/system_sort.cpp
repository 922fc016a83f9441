#include "sort/system_sort.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "text/failure.h"

extern char** environ;

namespace zebu {

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The PATH of this process; when none is set, the system's default search path.
std::string SearchPath() {
    if (const char* path = std::getenv("PATH")) return path;
    size_t size = ::confstr(_CS_PATH, nullptr, 0);
    std::string fallback(size, '\0');
    if (size > 0) ::confstr(_CS_PATH, fallback.data(), size);
    fallback.resize(fallback.empty() ? 0 : size - 1);
    return fallback;
}

// This process's environment with LC_ALL=C in place of any LC_ALL it had: plain byte order.
std::vector<std::string> SortEnvironment() {
    std::vector<std::string> env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "LC_ALL=", 7) != 0) env.emplace_back(*entry);
    }
    env.emplace_back("LC_ALL=C");
    return env;
}

int OpenOrFail(const std::string& path, int flags) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) ThrowSystemFailure(errno, path);
    return fd;
}

// Starts `program` with the given standard input and output (standard error goes nowhere:
// the screen belongs to the status lines). Gives the process id, or -1 when it did not start.
pid_t Spawn(const std::string& program, int in_fd, int out_fd) {
    int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in_fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    if (null_fd >= 0) posix_spawn_file_actions_adddup2(&actions, null_fd, STDERR_FILENO);

    // The child starts with no blocked signals and the usual actions for the ones that end it.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t no_signals, defaults;
    sigemptyset(&no_signals);
    sigemptyset(&defaults);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> env = SortEnvironment();
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string arg0 = "sort";
    char* argv[] = {arg0.data(), nullptr};

    pid_t pid = -1;
    int error = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (null_fd >= 0) ::close(null_fd);
    return error == 0 ? pid : -1;
}

bool EndedWell(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::optional<std::string> FindOnPath(std::string_view name, std::string_view path_list) {
    while (!path_list.empty()) {
        size_t colon = path_list.find(':');
        std::string_view directory = path_list.substr(0, colon);
        path_list =
            colon == std::string_view::npos ? std::string_view{} : path_list.substr(colon + 1);
        if (directory.empty()) continue;
        std::string candidate = std::string(directory) + "/" + std::string(name);
        if (IsExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

bool RunSystemSort(const std::string& input, const std::string& output) {
    std::optional<std::string> program = FindOnPath("sort", SearchPath());
    if (!program) {
        ::unlink(output.c_str());
        return false;
    }
    int in_fd = OpenOrFail(input, O_RDONLY);
    int out_fd;
    try {
        out_fd = OpenOrFail(output, O_WRONLY | O_CREAT | O_TRUNC);
    } catch (...) {
        ::close(in_fd);
        throw;
    }
    pid_t pid = Spawn(*program, in_fd, out_fd);
    ::close(in_fd);
    ::close(out_fd);
    // A sort that did not start or did not finish leaves nothing that could pass for its result.
    if (pid < 0 || !EndedWell(pid)) {
        ::unlink(output.c_str());
        return false;
    }
    return true;
}

}  // namespace zebu
