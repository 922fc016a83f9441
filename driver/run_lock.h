// One analysis run at a time in a directory. The lock is an advisory lock on the directory
// itself, held by the process: it leaves no file behind, and it goes with the process however
// the process ends, so a crashed run never blocks the next one.
#pragma once

#include <string>

#include "text/file_io.h"

namespace zebu {

class DirectoryLock {
  public:
    // Opens `directory` for locking; nothing is locked yet.
    explicit DirectoryLock(const std::string& directory);

    // Takes the lock if no other process holds it; false when another run holds it.
    bool TryLock();
    // Waits until the other run has ended and takes the lock.
    void Lock();

  private:
    FileDescriptor fd_;
    std::string directory_;
};

}  // namespace zebu
