/*
 * Starts the programs under test as child processes in a given directory, with an environment
 * cleared of the program's own variables, and collects their output, exit status and peak memory.
 * StartProcess spawns the child with standard input on /dev/null and standard output and error on
 * pipes. ErrorShows reads standard error until a text appears and keeps what it read in err_read,
 * which Wait puts at the front of the result's err before draining both pipes and reaping the
 * child. RunProcess is StartProcess followed by Wait. RunOnPseudoTerminal instead puts all three
 * standard descriptors on a raw 80x25 pseudo-terminal, and the file helpers give each test its own
 * directory to check.
 */
#include "tests/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

// The POSIX list of this process's variables, copied by ChildEnvironment.
extern char** environ;

namespace zebu::testing {

namespace {

// The variables that change what a run of the programs does: a test sets them itself when it
// needs them, so that a developer's own setting (a system name, a shorter wait) changes no result.
constexpr const char* kProgramVariables[] = {"ZEBU_SYSTEM_NAME", "ZEBU_WAIT", "ZEBU_TEST_FAULTS"};

// Later steps win: inherited variables, minus the program variables, then `changes`, then `unset`.
// An inherited ZEBU_WAIT is dropped unless `changes` sets it again. Entries without '=' are
// dropped, and the result comes out sorted by name because it is built from a map.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& changes,
                                          const std::vector<std::string>& unset = {}) {
    std::map<std::string, std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry(*e);
        size_t eq = entry.find('=');
        if (eq != std::string::npos) variables[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const char* name : kProgramVariables) variables.erase(name);
    for (const auto& [name, value] : changes) variables[name] = value;
    for (const std::string& name : unset) variables.erase(name);
    std::vector<std::string> result;
    for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
    return result;
}

// The pointers point into the strings' own buffers, so `texts` must outlive the spawn and must not
// change size. The trailing null ends the list, as argv and envp need.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& t : texts) pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

StartedProcess StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                            const std::filesystem::path& directory,
                            const std::map<std::string, std::string>& environment) {
    int out_pipe[2], err_pipe[2];
    // With O_CLOEXEC, only the dup2 copies on descriptors 1 and 2 survive into the child, and
    // later children never inherit these ends. A stray write end would keep a pipe open and keep
    // Wait from ever seeing end of file.
    if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A program that reads standard input sees an empty input, not the test runner's.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

    std::vector<std::string> argv_texts{program};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env_texts = ChildEnvironment(environment);
    auto argv = Pointers(argv_texts);
    auto envp = Pointers(env_texts);
    // The child starts with the usual actions of the signals that end a program, whatever this
    // process was started with (nohup, a test runner that ignores some).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t no_signals, defaults;
    sigemptyset(&no_signals);
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &no_signals);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without these flags, the mask and default set above are not applied.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    StartedProcess started;
    int spawned = ::posix_spawn(&started.pid, program.c_str(), &actions, &attributes, argv.data(),
                                envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    // The write ends are already closed when this throws, but the read ends are not.
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
    started.out_fd = out_pipe[0];
    started.err_fd = err_pipe[0];
    return started;
}

// This returns false when `limit` passes or when standard error reaches its end. The 100 ms poll
// bounds how late the deadline is noticed.
bool StartedProcess::ErrorShows(const std::string& text, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (err_read.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd ready = {err_fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        char buffer[4096];
        ssize_t n = ::read(err_fd, buffer, sizeof buffer);
        if (n <= 0) return false;  // it has ended
        err_read.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// Both pipes are drained before reaping, so a child that writes a lot never blocks on a full pipe.
// A `limit` of zero or less sets no deadline. Past the deadline the child is killed once, and
// reading goes on until both pipes close.
ProcessResult StartedProcess::Wait(std::chrono::milliseconds limit) {
    ProcessResult result;
    result.err = std::move(err_read);
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool killed = false;
    while (open_count > 0) {
        if (!killed && limit.count() > 0 && std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);  // a run that hangs must not hang the test
            killed = true;
        }
        if (::poll(fds, 2, 100) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            // Descriptors set to -1 are closed; a hang-up reads as 0 bytes and closes that pipe.
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
    out_fd = err_fd = -1;
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    // On Linux ru_maxrss is the child's peak resident size in kilobytes.
    result.peak_memory_kb = usage.ru_maxrss;
    // This follows the shell's convention: a child ended by SIGTERM (15) gives 143, which the
    // tests compare with 128 + SIGTERM.
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // A timeout hides whatever status the SIGKILL produced.
    if (killed) result.exit_status = kTimedOut;
    return result;
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory,
                         const std::map<std::string, std::string>& environment) {
    return StartProcess(program, arguments, directory, environment).Wait();
}

ProcessResult RunOnPseudoTerminal(const std::string& program,
                                  const std::vector<std::string>& arguments,
                                  const std::filesystem::path& directory,
                                  const std::map<std::string, std::string>& environment,
                                  const std::vector<std::string>& unset) {
    termios modes{};
    ::cfmakeraw(&modes);  // bytes pass unchanged in both directions
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, &modes, &size) != 0)
        throw std::runtime_error("no pseudo-terminal");
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2}) posix_spawn_file_actions_adddup2(&actions, slave, fd);
    // After the dup2 calls, the child needs only descriptors 0 to 2 on the slave.
    posix_spawn_file_actions_addclose(&actions, slave);
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    std::vector<std::string> argv_texts{program};
    argv_texts.insert(argv_texts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env_texts = ChildEnvironment(environment, unset);
    auto argv = Pointers(argv_texts);
    auto envp = Pointers(env_texts);
    pid_t pid = -1;
    int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    if (spawned != 0) {
        ::close(master);
        throw std::runtime_error("cannot start " + program);
    }
    // The terminal's end: every descriptor of the slave side is closed once the program is gone.
    ProcessResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool killed = false;
    for (;;) {
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
        pollfd wait{master, POLLIN, 0};
        if (::poll(&wait, 1, 100) <= 0) continue;
        char buffer[4096];
        ssize_t n = ::read(master, buffer, sizeof buffer);
        // Once every slave descriptor is closed, read on the master fails (EIO on Linux) or
        // returns 0, and either one ends the loop.
        if (n <= 0) break;
        result.out.append(buffer, static_cast<size_t>(n));
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (killed) result.exit_status = kTimedOut;
    return result;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zebu_test_XXXXXX").string();
    // mkdtemp fills in the X's in place and creates the directory with mode 0700.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code form keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty string, with no exception.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream truncates the file and is closed at the end of this statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

// This gives top-level names only, directories included, sorted so tests can compare them with
// sorted lists.
std::vector<std::string> FileNames(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace zebu::testing
