/*
 * Keeps analysis runs in one directory one at a time with an exclusive flock on the directory's
 * own descriptor. TakeRunLock tries the lock once. While another process holds it, TakeRunLock
 * asks Holder which process that is, names that run on the waiting row, and retries every 100 ms
 * until the lock comes free, a terminating signal arrives, or the limit from RunLockWaitLimit runs
 * out. A DirectoryLock must be built, opening the directory, before TakeRunLock can use it.
 */
#include "driver/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "console/error_box.h"
#include "text/exit_cleanup.h"
#include "text/failure.h"
#include "text/program_info.h"

namespace zebu {

namespace {

constexpr int kWaitingRow = 12;
constexpr int kStatusColumn = 15;
constexpr int kBelowBoxRow = 15;
constexpr int kBelowBoxColumn = 24;
constexpr long kRetryMs = 100;
// One year in seconds, 31,536,000: the largest wait that ZEBU_WAIT may ask for.
constexpr long long kLongestWait = 365LL * 24 * 60 * 60;

// The "major:minor:inode" by which /proc/locks names the file of `info`.
std::string LockTableKey(const struct stat& info) {
    char key[64];
    // The device's major and minor numbers are written in hex with at least two digits and the
    // inode in decimal. For example, major 8, minor 2, inode 1234 gives "08:02:1234", the form
    // that /proc/locks uses.
    std::snprintf(key, sizeof key, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    return key;
}

// A line on the waiting row of the screen and, unless the screen is drawn on the terminal that
// standard error goes to, on standard error at once.
void Say(Console& console, const std::string& text) {
    Screen& screen = console.screen;
    screen.MoveCursor(kWaitingRow, 1);
    screen.Write(std::string(kScreenColumns, ' '));
    screen.MoveCursor(kWaitingRow, kStatusColumn);
    screen.Write(text);
    console.Present();
    if (console.plain_err == nullptr) return;
    // When the screen is on a terminal and standard error is one too, the line is not written a
    // second time.
    if (console.OnTerminal() && ::isatty(::fileno(console.plain_err))) return;
    WriteErrorLine(console.plain_err, kZebuProgram, text);
}

void ClearWaitingRow(Console& console) {
    console.screen.MoveCursor(kWaitingRow, 1);
    console.screen.Write(std::string(kScreenColumns, ' '));
    console.Present();
}

std::string OtherRun(pid_t holder) {
    // A holder of 0 means the process id could not be found, so the wording names no number.
    return holder > 0 ? "ZEBU run " + std::to_string(holder) : "another ZEBU run";
}

double SecondsSince(const timespec& start) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond difference may be negative, and the sum still comes out right. From 2.9 s to
    // 3.1 s gives 1 + (-0.8) = 0.2 seconds.
    return static_cast<double>(now.tv_sec - start.tv_sec) +
           static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

// A short pause between two tries; a terminating signal cuts it short and ends the wait.
void PauseBeforeRetry() {
    // 100 ms written as 100,000,000 nanoseconds.
    timespec pause{0, kRetryMs * 1000000};
    ::nanosleep(&pause, nullptr);
    ThrowIfStopped();
}

[[noreturn]] void GiveUp(Console& console, pid_t holder, std::chrono::seconds limit) {
    ShowFailure(console, failure::kDeviceTimeout,
                {{kBelowBoxRow, kBelowBoxColumn,
                  "Gave up waiting for " + OtherRun(holder) + " in this directory after " +
                      std::to_string(limit.count()) + " seconds"}});
    throw Failure::AlreadyShown(failure::kDeviceTimeout);
}

}  // namespace

DirectoryLock::DirectoryLock(const std::string& directory)
    : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), directory_(directory) {
    if (fd_.Get() < 0) ThrowSystemFailure(errno, directory);
}

DirectoryLock::Outcome DirectoryLock::TryLock() {
    // A signal that interrupts flock leads to another try, unless ThrowIfStopped ends the run
    // first.
    while (::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            ThrowIfStopped();
            continue;
        }
        if (errno == EWOULDBLOCK) return Outcome::kBusy;
        if (errno == ENOLCK || errno == EOPNOTSUPP) return Outcome::kUnlockable;
        ThrowSystemFailure(errno, directory_);
    }
    return Outcome::kTaken;
}

pid_t DirectoryLock::Holder() const {
    struct stat info {};
    if (::fstat(fd_.Get(), &info) != 0) return 0;
    const std::string key = LockTableKey(info);
    std::ifstream table("/proc/locks");
    // "1: FLOCK  ADVISORY  WRITE 12345 08:02:1234 0 EOF"; a waiter's line has "->" after the
    // number.
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, device;
        long long pid = 0;
        fields >> number >> kind;
        // A waiter's line is skipped, so only processes that hold a lock can match.
        if (kind == "->") continue;
        if (kind != "FLOCK" || !(fields >> mode >> access >> pid >> device)) continue;
        // Only a FLOCK lock held for writing on this same device and inode counts, and the first
        // such line is the answer.
        if (device == key && access == "WRITE" && pid > 0) return static_cast<pid_t>(pid);
    }
    return 0;
}

std::chrono::seconds RunLockWaitLimit(Console& console) {
    const char* value = std::getenv(kRunLockWaitVariable);
    if (value == nullptr || *value == '\0') return kDefaultRunLockWait;
    long long seconds = 0;
    for (const char* c = value; *c != '\0'; ++c) {
        // The bound is checked before the next digit is added, so the number cannot overflow
        // however many digits there are. A sign or any other non-digit is refused.
        if (*c < '0' || *c > '9' || seconds > kLongestWait) {
            seconds = -1;
            break;
        }
        seconds = seconds * 10 + (*c - '0');
    }
    if (seconds < 0 || seconds > kLongestWait) {
        ShowFailure(console, failure::kIllegalFunctionCall,
                    {{kBelowBoxRow, kBelowBoxColumn,
                      std::string(kRunLockWaitVariable) + "=" + value +
                          " is not a number of seconds"}});
        throw Failure::AlreadyShown(failure::kIllegalFunctionCall);
    }
    return std::chrono::seconds(seconds);
}

void TakeRunLock(DirectoryLock& lock, Console& console, std::chrono::seconds limit) {
    DirectoryLock::Outcome outcome = lock.TryLock();
    if (outcome == DirectoryLock::Outcome::kTaken) return;
    if (outcome == DirectoryLock::Outcome::kUnlockable) {
        Say(console, "This directory cannot be locked: other ZEBU runs are not kept out");
        return;
    }
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    // -1 means nothing has been said yet. It differs from every value Holder returns, including 0,
    // so the first pass always shows a message.
    pid_t told = -1;
    for (;;) {
        pid_t holder = lock.Holder();
        // No holder in the table: it has just let go. Try once more before saying anything.
        if (holder == 0 && told == -1 && lock.TryLock() != DirectoryLock::Outcome::kBusy) return;
        if (holder != told) {
            Say(console, "Waiting for " + OtherRun(holder) + " in this directory");
            told = holder;
        }
        // The limit is checked before the first pause. A limit of 0 therefore gives up right after
        // the first waiting message.
        if (SecondsSince(start) >= static_cast<double>(limit.count())) GiveUp(console, holder, limit);
        PauseBeforeRetry();
        outcome = lock.TryLock();
        // Either kTaken or kUnlockable ends the wait.
        if (outcome != DirectoryLock::Outcome::kBusy) break;
    }
    // Only a run that waited gets here. The early returns never wrote the waiting row, and the
    // unlockable message stays on the screen.
    ClearWaitingRow(console);
}

}  // namespace zebu
