// One analysis run at a time in a directory.
//
// The lock is an advisory lock (flock) on the directory itself: it leaves no file behind, any
// user who may read the directory can take it, and the kernel drops it with the process however
// the process ends, so a crashed or killed run never blocks the next one. flock does not tell who
// holds a lock; the kernel's table of locks (/proc/locks) does, by the directory's device and
// inode, and that is where the holding run's process id comes from. (A lock file holding the id,
// or a POSIX lock with F_GETLK, would need a file in the directory that every user may write
// and that a killed run leaves behind.)
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "console/console.h"
#include "text/file_io.h"

namespace zebu {

// How long a run waits for another by default, and the variable that sets it in seconds.
inline constexpr std::chrono::seconds kDefaultRunLockWait{600};
inline constexpr const char* kRunLockWaitVariable = "ZEBU_WAIT";

class DirectoryLock {
  public:
    // Opens `directory` for locking; nothing is locked yet.
    explicit DirectoryLock(const std::string& directory);

    enum class Outcome {
        kTaken,
        kBusy,       // another process holds it
        kUnlockable  // the file system keeps no locks (ENOLCK, EOPNOTSUPP)
    };
    // Takes the lock if no other process holds it. Any other error of the lock is a Failure.
    Outcome TryLock();
    // The process id of the process that holds the lock; 0 when it cannot be told.
    pid_t Holder() const;

  private:
    FileDescriptor fd_;
    std::string directory_;
};

// The wait that ZEBU_WAIT asks for (whole seconds, 0 for none), or the default. Any other value
// is refused with its message below the box, and nothing is read or written.
std::chrono::seconds RunLockWaitLimit(Console& console);

// Takes the run's lock, waiting while another run holds it. A run that has to wait says so at
// once, on the screen and on standard error (unless the screen is on that terminal), naming the
// other run's process id: "Waiting for ZEBU run 12345 in this directory"; it says so again when
// another run takes over. After `limit` it gives up with "Device Timeout" and a line below the
// box. A terminating signal ends the wait. A directory whose file system keeps no locks is said
// to be so, and the run goes on unguarded: refusing to run at all there would be worse.
void TakeRunLock(DirectoryLock& lock, Console& console, std::chrono::seconds limit);

}  // namespace zebu
