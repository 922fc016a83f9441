#include "text/file_io.h"

#include <unistd.h>

#include <cerrno>

#include "text/failure.h"

namespace zebu {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

void FileDescriptor::Close(const std::string& path) {
    int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) ThrowSystemFailure(errno, path);
}

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            ThrowSystemFailure(errno, path);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

size_t ReadSome(int fd, char* buffer, size_t size, const std::string& path) {
    for (;;) {
        ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) return static_cast<size_t>(got);
        if (errno != EINTR) ThrowSystemFailure(errno, path);
    }
}

size_t ReadAt(int fd, char* buffer, size_t size, long long offset, const std::string& path) {
    size_t total = 0;
    while (total < size) {
        ssize_t got = ::pread(fd, buffer + total, size - total,
                              static_cast<off_t>(offset) + static_cast<off_t>(total));
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowSystemFailure(errno, path);
        }
        if (got == 0) break;
        total += static_cast<size_t>(got);
    }
    return total;
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace zebu
