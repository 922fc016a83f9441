#include "driver/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "text/failure.h"

namespace zebu {

DirectoryLock::DirectoryLock(const std::string& directory)
    : fd_(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), directory_(directory) {
    if (fd_.Get() < 0) ThrowSystemFailure(errno, directory);
}

bool DirectoryLock::TryLock() {
    while (::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return false;
        // A file system without locks: the run goes on unguarded rather than not at all.
        return true;
    }
    return true;
}

void DirectoryLock::Lock() {
    while (::flock(fd_.Get(), LOCK_EX) != 0) {
        if (errno != EINTR) return;  // as above: no locks here
    }
}

}  // namespace zebu
