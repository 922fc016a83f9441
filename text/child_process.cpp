#include "text/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "text/exit_cleanup.h"
#include "text/file_io.h"

extern char** environ;

namespace zebu {

namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// This process's environment, with LC_ALL=C in place of any LC_ALL it had when asked.
std::vector<std::string> ChildEnvironment(bool c_locale) {
    std::vector<std::string> env;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (c_locale && std::strncmp(*entry, "LC_ALL=", 7) == 0) continue;
        env.emplace_back(*entry);
    }
    if (c_locale) env.emplace_back("LC_ALL=C");
    return env;
}

std::vector<char*> PointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The file actions and attributes of posix_spawn, destroyed however the start ends.
class SpawnSetup {
  public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawnattr_init(&attributes_);
        sigset_t no_signals, defaults;
        sigemptyset(&no_signals);
        sigemptyset(&defaults);
        for (int s : kTerminatingSignals) sigaddset(&defaults, s);
        for (int s : kIgnoredSignals) sigaddset(&defaults, s);
        sigaddset(&defaults, SIGTSTP);
        posix_spawnattr_setsigmask(&attributes_, &no_signals);
        posix_spawnattr_setsigdefault(&attributes_, &defaults);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        posix_spawnattr_destroy(&attributes_);
        posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    void Redirect(int from_fd, int to_fd) {
        posix_spawn_file_actions_adddup2(&actions_, from_fd, to_fd);
    }
    const posix_spawn_file_actions_t* Actions() const { return &actions_; }
    const posix_spawnattr_t* Attributes() const { return &attributes_; }

  private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

}  // namespace

std::optional<std::string> FindOnPath(std::string_view name, std::string_view path_list) {
    while (!path_list.empty()) {
        size_t colon = path_list.find(':');
        std::string_view directory = path_list.substr(0, colon);
        path_list =
            colon == std::string_view::npos ? std::string_view{} : path_list.substr(colon + 1);
        if (directory.empty() || directory.front() != '/') continue;
        std::string candidate = std::string(directory) + "/" + std::string(name);
        if (IsExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::string SearchPath() {
    if (const char* path = std::getenv("PATH")) return path;
    size_t size = ::confstr(_CS_PATH, nullptr, 0);
    std::string fallback(size, '\0');
    if (size > 0) ::confstr(_CS_PATH, fallback.data(), size);
    fallback.resize(fallback.empty() ? 0 : size - 1);
    return fallback;
}

std::optional<ChildProcess> ChildProcess::Start(const ChildSpec& spec) {
    ThrowIfStopped();
    FileDescriptor null_fd(::open("/dev/null", O_RDWR | O_CLOEXEC));
    SpawnSetup setup;
    int stdin_fd = spec.stdin_fd >= 0 ? spec.stdin_fd : null_fd.Get();
    int stdout_fd = spec.stdout_fd >= 0 ? spec.stdout_fd : null_fd.Get();
    if (stdin_fd >= 0) setup.Redirect(stdin_fd, STDIN_FILENO);
    if (stdout_fd >= 0) setup.Redirect(stdout_fd, STDOUT_FILENO);
    if (null_fd.Get() >= 0) setup.Redirect(null_fd.Get(), STDERR_FILENO);

    std::vector<std::string> env = ChildEnvironment(spec.c_locale);
    std::vector<char*> envp = PointersTo(env);
    std::vector<std::string> args = spec.argv;
    std::vector<char*> argv = PointersTo(args);

    // Started and registered with no signal between the two.
    TerminatingSignalsHeld held;
    pid_t pid = -1;
    if (::posix_spawn(&pid, spec.program.c_str(), setup.Actions(), setup.Attributes(), argv.data(),
                      envp.data()) != 0) {
        return std::nullopt;
    }
    ChildProcess child(pid);
    StopOnAbnormalExit(pid);
    return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess::~ChildProcess() {
    if (pid_ <= 0) return;
    // A run that a signal stops leaves its children to the clean-up, which stops them all at
    // once, after the files.
    if (StopSignal() != 0) return;
    ForgetChildOnAbnormalExit(pid_);
    StopChildProcesses(&pid_, 1);
}

bool ChildProcess::HasEnded() const {
    if (pid_ <= 0) return true;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) < 0)
        return errno != EINTR;  // ECHILD: reaped by the clean-up of a stopped run
    return info.si_pid != 0;
}

bool ChildProcess::Wait() {
    if (pid_ <= 0) return false;
    // Wait for the end without reaping, so that the clean-up, which may still stop the child
    // until it is forgotten, can never meet a process id that is already someone else's.
    ThrowIfStopped();
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) < 0) {
        if (errno != EINTR) break;  // ECHILD: nothing is left to wait for
        ThrowIfStopped();
    }
    // A child that a terminating signal ended (it got SIGTERM from the handler) ended the run.
    ThrowIfStopped();
    ForgetChildOnAbnormalExit(pid_);
    int status = 0;
    pid_t waited;
    while ((waited = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return waited > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace zebu
