#include "text/exit_cleanup.h"

#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "text/failure.h"

namespace zebu {

namespace {

constexpr int kPathSlots = 32;
constexpr size_t kLongestPath = 4096;
constexpr int kChildSlots = 8;

// How long a stopped child may take to end after SIGTERM, and after SIGKILL.
constexpr long kTermGraceMs = 2000;
constexpr long kKillGraceMs = 2000;
constexpr long kPollStepMs = 10;

// Once a stop is recorded, the interval of the timer that interrupts blocking calls.
constexpr long kNudgeIntervalUs = 100000;

// A slot is claimed (kWriting) before its path is copied in and published (kLive) after, so the
// clean-up never reads a half-written name.
enum SlotState : int { kFree = 0, kWriting = 1, kLive = 2 };

struct PathSlot {
    std::atomic<int> state{kFree};
    char path[kLongestPath];
};

struct CleanupTables {
    PathSlot paths[kPathSlots];
    std::atomic<pid_t> children[kChildSlots];
    std::atomic<void (*)()> before_end{nullptr};
    std::atomic<int> stop_signal{0};
    std::atomic<bool> installed{false};
};
CleanupTables tables;

sigset_t TerminatingSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kTerminatingSignals) sigaddset(&set, s);
    return set;
}

// What a thread holds: the terminating signals and the timer's nudge, which must reach the
// thread whose blocking calls it is to interrupt.
sigset_t HeldSignalSet() {
    sigset_t set = TerminatingSignalSet();
    sigaddset(&set, SIGALRM);
    return set;
}

void RemoveFiles() {
    for (auto& slot : tables.paths) {
        int live = kLive;
        if (!slot.state.compare_exchange_strong(live, kWriting)) continue;
        ::unlink(slot.path);
        slot.state.store(kFree);
    }
}

// Async-signal-safe: kill() only.
void ForwardToChildren() {
    for (auto& slot : tables.children) {
        pid_t child = slot.load();
        if (child > 0) ::kill(child, SIGTERM);
    }
}

// The second signal: everything that does not wait, then the end.
void EndAtOnce(int signal_number) {
    RemoveFiles();
    for (auto& slot : tables.children) {
        pid_t child = slot.exchange(0);
        if (child > 0) ::kill(child, SIGKILL);
    }
    EndBySignal(signal_number);
}

// A blocking call that began after the last look at the record (the signal came just before it)
// would not see it: from the first signal on, SIGALRM comes every 100 ms and interrupts any such
// call, whose loop then looks. Its handler does nothing else.
void StartNudging() {
    itimerval every{{0, kNudgeIntervalUs}, {0, kNudgeIntervalUs}};
    ::setitimer(ITIMER_REAL, &every, nullptr);
}

void OnNudge(int) {}

void OnTerminatingSignal(int signal_number) {
    int saved_errno = errno;
    int none = 0;
    if (!tables.stop_signal.compare_exchange_strong(none, signal_number)) EndAtOnce(signal_number);
    ForwardToChildren();
    StartNudging();
    errno = saved_errno;
}

long MillisecondsSince(const timespec& start) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

void PauseOneStep() {
    timespec step{0, kPollStepMs * 1000000};
    ::nanosleep(&step, nullptr);  // a signal may cut it short: the loops look at the clock
}

// Reaps those of `children` that have ended; gives how many are still there.
size_t ReapEnded(const pid_t* children, bool* ended, size_t count) {
    size_t left = 0;
    for (size_t i = 0; i < count; ++i) {
        if (ended[i]) continue;
        pid_t got = ::waitpid(children[i], nullptr, WNOHANG);
        // Gone, or not a child of ours (never waitable): nothing more to wait for.
        if (got == children[i] || (got < 0 && errno == ECHILD)) {
            ended[i] = true;
        } else {
            ++left;
        }
    }
    return left;
}

// Waits up to `limit_ms` for the children to end; gives how many are still there.
size_t WaitForEnd(const pid_t* children, bool* ended, size_t count, long limit_ms) {
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    size_t left;
    while ((left = ReapEnded(children, ended, count)) > 0 && MillisecondsSince(start) < limit_ms)
        PauseOneStep();
    return left;
}

}  // namespace

void InstallSignalHandling(void (*before_end)()) {
    if (before_end != nullptr) tables.before_end.store(before_end);
    if (tables.installed.exchange(true)) return;
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    action.sa_mask = TerminatingSignalSet();
    action.sa_flags = 0;  // no SA_RESTART: a blocking call returns EINTR and its loop looks
    for (int s : kTerminatingSignals) {
        // A signal ignored when the program started (nohup, a background job of an old shell)
        // stays ignored: the caller wants the run to survive it.
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int s : kIgnoredSignals) ::sigaction(s, &ignore, nullptr);
    struct sigaction nudge {};
    nudge.sa_handler = OnNudge;
    sigemptyset(&nudge.sa_mask);
    nudge.sa_flags = 0;  // no SA_RESTART: interrupting is all it is for
    ::sigaction(SIGALRM, &nudge, nullptr);
}

int StopSignal() {
    return tables.stop_signal.load(std::memory_order_relaxed);
}

void ThrowIfStopped() {
    int signal_number = StopSignal();
    if (signal_number == 0) return;
    RemoveFiles();
    throw Failure::Stopped(signal_number);
}

void EndBySignal(int signal_number) {
    if (auto before = tables.before_end.load()) before();
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal_number, &default_action, nullptr);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    ::raise(signal_number);
    ::_exit(128 + signal_number);  // not reached: the default action of these signals ends
}

TerminatingSignalsHeld::TerminatingSignalsHeld() {
    sigset_t held = HeldSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &held, &saved_);
}

TerminatingSignalsHeld::~TerminatingSignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

void RemoveOnAbnormalExit(const std::string& path) {
    if (path.empty() || path.size() >= kLongestPath) throw Failure(failure::kBadFileName, path);
    // A live slot's name is never rewritten, so it is compared where it lies; claiming it for the
    // comparison would hide it from a clean-up that came meanwhile.
    for (auto& slot : tables.paths) {
        if (slot.state.load() == kLive && path == slot.path) return;
    }
    for (auto& slot : tables.paths) {
        int free = kFree;
        if (!slot.state.compare_exchange_strong(free, kWriting)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(kLive);
        return;
    }
    throw Failure(failure::kTooManyFiles, path);
}

void ForgetOnAbnormalExit(const std::string& path) {
    for (auto& slot : tables.paths) {
        int live = kLive;
        if (slot.state.load() == kLive && path == slot.path)
            slot.state.compare_exchange_strong(live, kFree);
    }
}

void StopOnAbnormalExit(pid_t child) {
    for (auto& slot : tables.children) {
        pid_t none = 0;
        if (slot.compare_exchange_strong(none, child)) return;
    }
    // No room: stop the child now rather than leave it running unwatched.
    StopChildProcesses(&child, 1);
    throw Failure(failure::kTooManyFiles);
}

void ForgetChildOnAbnormalExit(pid_t child) {
    for (auto& slot : tables.children) {
        pid_t expected = child;
        slot.compare_exchange_strong(expected, 0);
    }
}

void StopChildProcesses(const pid_t* children, size_t count) {
    constexpr size_t kAtOnce = kChildSlots;
    for (size_t first = 0; first < count; first += kAtOnce) {
        const pid_t* group = children + first;
        const size_t size = count - first < kAtOnce ? count - first : kAtOnce;
        bool ended[kAtOnce] = {};
        for (size_t i = 0; i < size; ++i) {
            ::kill(group[i], SIGTERM);
            ::kill(group[i], SIGCONT);  // a stopped child acts on the SIGTERM only when continued
        }
        if (WaitForEnd(group, ended, size, kTermGraceMs) == 0) continue;
        for (size_t i = 0; i < size; ++i) {
            if (!ended[i]) ::kill(group[i], SIGKILL);
        }
        WaitForEnd(group, ended, size, kKillGraceMs);
    }
}

void CleanUpAfterAbnormalEnd() {
    RemoveFiles();
    pid_t children[kChildSlots];
    size_t count = 0;
    for (auto& slot : tables.children) {
        pid_t child = slot.exchange(0);
        if (child > 0) children[count++] = child;
    }
    StopChildProcesses(children, count);
}

}  // namespace zebu
