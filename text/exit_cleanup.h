// How a run ends early, and what must not outlive it.
//
// Signals. The terminating signals (kTerminatingSignals) are caught by a handler that does two
// things only: it records the first one, and it passes SIGTERM on to the registered children.
// Blocking calls are interrupted by it (the handler is installed without SA_RESTART), and from then
// on by SIGALRM every 100 ms, so that a call that began right after the last look is interrupted
// too. The normal code path notices the record at its next step: the file layer at every read and write, the
// waits for children, for the directory lock and for a key (StopSignal, ThrowIfStopped), which
// throw Failure::Stopped. The top of the program then removes the registered files and stops the
// registered children (CleanUpAfterAbnormalEnd) and ends the program by the same signal
// (EndBySignal), so that the caller sees the signal in the exit status.
//
// A second terminating signal while the first is still being dealt with is the user insisting:
// the handler then ends the program at once. It removes the registered files, kills the
// registered children and puts the terminal back; it waits for nothing.
//
// SIGPIPE and SIGXFSZ (kIgnoredSignals) are ignored: the write that met a closed pipe or the
// file-size limit fails with EPIPE or EFBIG where it happened, and is dealt with there (EFBIG is
// "Disk full", with its file).
//
// The tables of files and children are what a signal handler may reach, so they live here, fixed
// in size and changed without allocation or locks.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace zebu {

inline constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
inline constexpr int kIgnoredSignals[] = {SIGPIPE, SIGXFSZ};

// Installs the handling of the terminating signals (and of SIGALRM, the timer's interruption) and
// ignores SIGPIPE and SIGXFSZ (once). A
// terminating signal that was ignored when the program started (nohup) stays ignored.
// `before_end` (async-signal-safe: the terminal's restore) runs right before the program ends by
// a signal; a later call with one replaces it.
void InstallSignalHandling(void (*before_end)() = nullptr);

// The terminating signal the program was asked to stop by, 0 while there is none.
int StopSignal();
// When a terminating signal has come: removes the registered files and throws Failure::Stopped.
// The files go first, as soon as the signal is noticed; the children are stopped after them (a
// child that ignores SIGTERM takes a moment).
void ThrowIfStopped();

// Ends the program by `signal_number`: runs the `before_end` hook, then delivers the signal with
// its default action. Files and children are the caller's to clean up first.
[[noreturn]] void EndBySignal(int signal_number);

// Holds the terminating signals of the calling thread for as long as it lives: one that comes
// meanwhile waits, and is recorded as soon as the guard goes. Creating a temporary file or a
// child and registering it for the clean-up happen under one, so that no signal can fall between
// the two. A thread started under one keeps them held for its whole life (with SIGALRM), so that
// they always reach the main thread, whose blocking calls they interrupt.
class TerminatingSignalsHeld {
  public:
    TerminatingSignalsHeld();
    ~TerminatingSignalsHeld();
    TerminatingSignalsHeld(const TerminatingSignalsHeld&) = delete;
    TerminatingSignalsHeld& operator=(const TerminatingSignalsHeld&) = delete;

  private:
    sigset_t saved_;
};

// Removes `path` when the program ends by a failure or a signal, until it is forgotten. A name
// too long for the table fails with "Bad file name"; a full table with "Too many files".
void RemoveOnAbnormalExit(const std::string& path);
void ForgetOnAbnormalExit(const std::string& path);

// Stops and reaps `child` when the program ends by a failure or a signal, until it is forgotten:
// nothing the program started writes into the directory after the program has ended. A full
// table stops the child at once and fails with "Too many files".
void StopOnAbnormalExit(pid_t child);
void ForgetChildOnAbnormalExit(pid_t child);

// Stops the child processes `children` (not reaped yet) and reaps them: SIGTERM, a short wait
// for them to end, then SIGKILL for any still there and a short wait more. Never waits longer
// than the two bounds together; a child that outlives both (stuck in the kernel) is left to its
// parent's end.
void StopChildProcesses(const pid_t* children, size_t count);

// Removes the registered files, then stops and reaps the registered children, now. Safe to call
// twice. Errors are not reported: the program is ending anyway, and nothing better can be done.
void CleanUpAfterAbnormalEnd();

}  // namespace zebu
