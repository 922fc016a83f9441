#include "text/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "text/exit_cleanup.h"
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

std::string BaseNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsPresentNonDirectory(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

namespace {

constexpr mode_t kNewFileMode = 0666;

// The process's umask, read once (reading it means setting it, which is not safe to do while
// other threads create files).
mode_t ProcessUmask() {
    static const mode_t mask = [] {
        mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

// Fails at once with "Path/File access error" when `fd` is not a regular file; otherwise takes
// the descriptor back to blocking reads.
FileDescriptor RequireRegularFile(FileDescriptor fd, const std::string& path) {
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) ThrowSystemFailure(errno, path);
    if (!S_ISREG(info.st_mode)) throw Failure(failure::kPathFileAccessError, path);
    int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        ThrowSystemFailure(errno, path);
    return fd;
}

FileDescriptor OpenForReading(const std::string& path, int extra_flags) {
    ProcessUmask();  // read before any thread may create files
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | extra_flags);
    if (fd < 0) ThrowSystemFailure(errno, path);
    return RequireRegularFile(FileDescriptor(fd), path);
}

// Removes what stands under `path` before it is created fresh: a file, a symbolic link, a FIFO
// or a socket. A device or a directory there is not the program's to remove: that fails.
void RemovePlantedEntry(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return;
        ThrowSystemFailure(errno, path);
    }
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode) && !S_ISFIFO(info.st_mode) &&
        !S_ISSOCK(info.st_mode)) {
        throw Failure(failure::kPathFileAccessError, path);
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) ThrowSystemFailure(errno, path);
}

}  // namespace

FileDescriptor CreateFreshFile(const std::string& path) {
    ProcessUmask();
    RemovePlantedEntry(path);
    int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    if (fd < 0) ThrowSystemFailure(errno, path);
    return FileDescriptor(fd);
}

void SyncFile(int fd, const std::string& path) {
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) ThrowSystemFailure(errno, path);
}

TemporaryFile TemporaryFile::CreateBeside(const std::string& final_path) {
    std::string pattern = DirectoryOf(final_path) + "/." + BaseNameOf(final_path) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) ThrowSystemFailure(errno, final_path);
    TemporaryFile file;
    file.fd_ = FileDescriptor(fd);
    file.path_ = name.data();
    file.final_path_ = final_path;
    RemoveOnAbnormalExit(file.path_);
    if (::fchmod(fd, kNewFileMode & ~ProcessUmask()) != 0) ThrowSystemFailure(errno, file.path_);
    return file;
}

TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      path_(std::exchange(other.path_, {})),
      final_path_(std::move(other.final_path_)) {}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept {
    if (this != &other) {
        Remove();
        fd_ = std::move(other.fd_);
        path_ = std::exchange(other.path_, {});
        final_path_ = std::move(other.final_path_);
    }
    return *this;
}

TemporaryFile::~TemporaryFile() {
    Remove();
}

void TemporaryFile::Remove() {
    fd_ = FileDescriptor();
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    ForgetOnAbnormalExit(path_);
    path_.clear();
}

void TemporaryFile::Replace() {
    if (fd_.Get() >= 0) {
        SyncFile(fd_.Get(), path_);
        fd_.Close(path_);
    }
    if (::rename(path_.c_str(), final_path_.c_str()) != 0) ThrowSystemFailure(errno, final_path_);
    ForgetOnAbnormalExit(path_);
    path_.clear();
    int directory = ::open(DirectoryOf(final_path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return;  // the rename is done; the sync only hastens it to the disk
    ::fsync(directory);
    ::close(directory);
}

FileDescriptor CreateUnnamedFile(const std::string& directory) {
    int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) return FileDescriptor(fd);
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        ThrowSystemFailure(errno, directory);
    std::string pattern = directory + "/.ZEBU.XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) ThrowSystemFailure(errno, directory);
    FileDescriptor file(fd);
    if (::unlink(pattern.c_str()) != 0) ThrowSystemFailure(errno, pattern);
    return file;
}

FileDescriptor OpenOwnFileForReading(const std::string& path) {
    return OpenForReading(path, O_NOFOLLOW);
}

FileDescriptor OpenRegularFileForReading(const std::string& path) {
    return OpenForReading(path, 0);
}

}  // namespace zebu
