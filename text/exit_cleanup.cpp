#include "text/exit_cleanup.h"

#include <signal.h>
#include <sys/wait.h>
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

// A slot is claimed (kWriting) before its path is copied in and published (kLive) after, so a
// handler never reads a half-written name.
enum SlotState : int { kFree = 0, kWriting = 1, kLive = 2 };

struct PathSlot {
    std::atomic<int> state{kFree};
    char path[kLongestPath];
};

struct CleanupTables {
    PathSlot paths[kPathSlots];
    std::atomic<pid_t> children[kChildSlots];
    std::atomic<void (*)()> before{nullptr};
    std::atomic<bool> installed{false};
};
CleanupTables tables;

void StopChildren() {
    for (auto& slot : tables.children) {
        pid_t child = slot.exchange(0);
        if (child <= 0) continue;
        ::kill(child, SIGTERM);
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

void RemoveFiles() {
    for (auto& slot : tables.paths) {
        int live = kLive;
        if (!slot.state.compare_exchange_strong(live, kWriting)) continue;
        ::unlink(slot.path);
        slot.state.store(kFree);
    }
}

void OnTerminatingSignal(int signal_number) {
    int saved_errno = errno;
    if (auto before = tables.before.load()) before();
    CleanUpAfterAbnormalEnd();
    // End by the same signal: its default action, delivered as soon as it is unblocked.
    ::signal(signal_number, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    ::raise(signal_number);
    errno = saved_errno;
}

}  // namespace

void RemoveOnAbnormalExit(const std::string& path) {
    if (path.empty() || path.size() >= kLongestPath) throw Failure(64, path);  // "Bad file name"
    // A live slot's name is never rewritten, so it is compared where it lies; claiming it for the
    // comparison would hide it from a signal that came meanwhile.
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
    ::kill(child, SIGTERM);
    throw Failure(failure::kTooManyFiles);
}

void ForgetChildOnAbnormalExit(pid_t child) {
    for (auto& slot : tables.children) {
        pid_t expected = child;
        slot.compare_exchange_strong(expected, 0);
    }
}

void CleanUpAfterAbnormalEnd() {
    StopChildren();
    RemoveFiles();
}

void InstallTerminatingSignalHandlers(void (*before)()) {
    if (before != nullptr) tables.before.store(before);
    if (tables.installed.exchange(true)) return;
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&action.sa_mask, s);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        // A signal ignored when the program started (nohup, a background job of an old shell)
        // stays ignored: the caller wants the run to survive it.
        struct sigaction old {};
        if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(s, &action, nullptr);
    }
}

}  // namespace zebu
