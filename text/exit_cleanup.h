// What must not outlive a run that ends early: the temporary outputs and work files to remove
// and the child processes (the system's sort, a decompressor) to stop. A failure runs it from the
// failure handler; SIGINT, SIGTERM, SIGHUP and SIGQUIT run it from their handler, after the
// terminal has been put back, and then end the program by the signal.
//
// A signal handler can only reach state of this kind, so the tables live here, fixed in size
// and changed without allocation or locks.
#pragma once

#include <sys/types.h>

#include <string>

namespace zebu {

// Removes `path` when the program ends by a failure or a signal, until it is forgotten. A name
// too long for the table fails with "Bad file name"; a full table with "Too many files".
void RemoveOnAbnormalExit(const std::string& path);
void ForgetOnAbnormalExit(const std::string& path);

// Stops (SIGTERM) and reaps `child` when the program ends by a failure or a signal, until it is
// forgotten: nothing the program started writes into the directory after the program has ended.
void StopOnAbnormalExit(pid_t child);
void ForgetChildOnAbnormalExit(pid_t child);

// Stops and reaps the registered children and removes the registered files, now. Safe in a
// signal handler; safe to call twice.
void CleanUpAfterAbnormalEnd();

// Installs the handler of SIGINT, SIGTERM, SIGHUP and SIGQUIT (once): it calls `before` (which
// must be async-signal-safe; the terminal's restore), cleans up, and ends the program by the same
// signal, so that the caller sees the signal in the exit status. A signal that was ignored when
// the program started (nohup) stays ignored. A later call replaces `before`.
void InstallTerminatingSignalHandlers(void (*before)() = nullptr);

}  // namespace zebu
