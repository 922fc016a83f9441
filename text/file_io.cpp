#include "text/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <system_error>

#include "text/exit_cleanup.h"
#include "text/failure.h"
#include "text/file_faults.h"

namespace zebu {

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
}

void FileDescriptor::Close(const std::string& path) {
    int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) ThrowSystemFailure(errno, path);
}

namespace {

// A write the installed faults make fail, as the operating system would.
void ApplyWriteFault(std::string_view bytes, const std::string& path) {
    FileFaults* faults = InstalledFileFaults();
    if (faults == nullptr) return;
    if (int error = faults->WriteError(path, bytes.size()); error != 0)
        ThrowSystemFailure(error, path);
}

void TellStep(FileStep step, const std::string& path) {
    if (FileFaults* faults = InstalledFileFaults()) faults->AtStep(step, path);
}

}  // namespace

void WriteAll(int fd, std::string_view bytes, const std::string& path) {
    ThrowIfStopped();
    ApplyWriteFault(bytes, path);
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno != EINTR) ThrowSystemFailure(errno, path);
            ThrowIfStopped();
            continue;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

size_t ReadSome(int fd, char* buffer, size_t size, const std::string& path) {
    for (;;) {
        ThrowIfStopped();
        ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) return static_cast<size_t>(got);
        if (errno != EINTR) ThrowSystemFailure(errno, path);
    }
}

size_t ReadAt(int fd, char* buffer, size_t size, long long offset, const std::string& path) {
    size_t total = 0;
    while (total < size) {
        ThrowIfStopped();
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
constexpr mode_t kPrivateMode = 0600;
constexpr mode_t kModeBits = 07777;
constexpr int kMostLinksFollowed = 40;  // as the kernel's own limit

// The program's temporary names: ".ZEBU.<process id>.<six letters or digits>".
constexpr std::string_view kTemporaryPrefix = ".ZEBU.";
constexpr size_t kUniqueLength = 6;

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

std::string JoinPath(const std::string& directory, std::string_view name) {
    return directory + "/" + std::string(name);
}

std::string TemporaryName(const std::string& directory, std::string_view unique) {
    return JoinPath(directory, std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "." +
                                   std::string(unique));
}

// Six letters and digits that are new each time.
std::string UniqueSuffix() {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[kUniqueLength] = {};
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
        ThrowSystemFailure(errno);
    }
    std::string suffix;
    for (unsigned char byte : random) suffix += kAlphabet[byte % (sizeof kAlphabet - 1)];
    return suffix;
}

// The process id in a name of the program's temporary pattern; 0 for any other name.
pid_t TemporaryOwner(std::string_view name) {
    if (name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) return 0;
    name.remove_prefix(kTemporaryPrefix.size());
    size_t dot = name.find('.');
    if (dot == 0 || dot == std::string_view::npos || dot > 9) return 0;
    if (name.size() - dot - 1 != kUniqueLength) return 0;
    long long pid = 0;
    for (char c : name.substr(0, dot)) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    for (char c : name.substr(dot + 1)) {
        bool letter_or_digit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter_or_digit) return 0;
    }
    return static_cast<pid_t>(pid);
}

bool ProcessIsGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A file of the program's temporary pattern in `directory`, mode 0600, registered for the
// clean-up. The caller holds the terminating signals.
FileDescriptor CreateNamedTemporary(const std::string& directory, std::string& name) {
    std::string pattern = TemporaryName(directory, std::string(kUniqueLength, 'X'));
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) ThrowSystemFailure(errno, directory);
    FileDescriptor file(fd);
    name = pattern;
    try {
        RemoveOnAbnormalExit(name);
    } catch (...) {
        ::unlink(name.c_str());
        throw;
    }
    return file;
}

// True when the error of an open with O_TMPFILE says that the file system (or the kernel) makes
// no unnamed files, rather than that the directory is wrong.
bool NoUnnamedFilesHere(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// An unnamed file in `directory`; -1 with errno set when none can be made there. `linkable`
// keeps the way open to give it a name later.
int OpenUnnamed(const std::string& directory, bool linkable) {
    int flags = O_TMPFILE | O_RDWR | O_CLOEXEC | (linkable ? 0 : O_EXCL);
    return ::open(directory.c_str(), flags, kPrivateMode);
}

// Giving an unnamed file a name goes through /proc/self/fd; without /proc outputs are named from
// the start.
bool CanNameUnnamedFiles() {
    return ::access("/proc/self/fd", X_OK) == 0;
}

// Fails at once with "Path/File access error" when `fd` is not a regular file; otherwise takes
// the descriptor back to blocking reads.
FileDescriptor RequireRegularFile(FileDescriptor fd, const std::string& path) {
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) ThrowSystemFailure(errno, path);
    if (S_ISDIR(info.st_mode)) ThrowSystemFailure(EISDIR, path);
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

// The file an output named `path` replaces: `path`, or, while `path` is a symbolic link that
// belongs to this user, what it points to.
std::string OutputTarget(const std::string& path) {
    std::string target = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0) {
            if (errno == ENOENT) return target;
            ThrowSystemFailure(errno, target);
        }
        if (!S_ISLNK(info.st_mode) || info.st_uid != ::geteuid()) return target;
        if (links == kMostLinksFollowed) ThrowSystemFailure(ELOOP, path);
        std::string points_to(static_cast<size_t>(info.st_size) + 1, '\0');
        ssize_t length = ::readlink(target.c_str(), points_to.data(), points_to.size());
        if (length < 0) ThrowSystemFailure(errno, target);
        points_to.resize(static_cast<size_t>(length));
        target = !points_to.empty() && points_to.front() == '/'
                     ? points_to
                     : JoinPath(DirectoryOf(target), points_to);
    }
}

void SyncDirectory(const std::string& directory) {
    FileDescriptor dir(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) ThrowSystemFailure(errno, directory);
    SyncFile(dir.Get(), directory);
    dir.Close(directory);
}

}  // namespace

FileDescriptor CreateFreshFile(const std::string& path) {
    ProcessUmask();
    RemovePlantedEntry(path);
    int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    if (fd < 0) ThrowSystemFailure(errno, path);
    FileDescriptor file(fd);
    TellStep(FileStep::kCreated, path);
    return file;
}

void SyncFile(int fd, const std::string& path) {
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) ThrowSystemFailure(errno, path);
}

FileDescriptor CreateUnnamedFile(const std::string& directory) {
    int fd = OpenUnnamed(directory, /*linkable=*/false);
    if (fd >= 0) return FileDescriptor(fd);
    if (!NoUnnamedFilesHere(errno)) ThrowSystemFailure(errno, directory);
    TerminatingSignalsHeld held;
    std::string name;
    FileDescriptor file = CreateNamedTemporary(directory, name);
    if (::unlink(name.c_str()) != 0) ThrowSystemFailure(errno, name);
    ForgetOnAbnormalExit(name);
    return file;
}

// ---- PendingFile ----

PendingFile PendingFile::CreateFor(const std::string& final_path) {
    ProcessUmask();
    PendingFile file;
    file.final_path_ = final_path;
    file.target_ = OutputTarget(final_path);
    const std::string directory = DirectoryOf(file.target_);
    // Created (and, when it has a name, registered) with no signal between the two.
    TerminatingSignalsHeld held;
    int fd = CanNameUnnamedFiles() ? OpenUnnamed(directory, /*linkable=*/true) : -1;
    if (fd >= 0) {
        file.fd_ = FileDescriptor(fd);
    } else {
        if (CanNameUnnamedFiles() && !NoUnnamedFilesHere(errno))
            ThrowSystemFailure(errno, file.target_);
        file.fd_ = CreateNamedTemporary(directory, file.named_path_);
    }
    TellStep(FileStep::kCreated, final_path);
    return file;
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : fd_(std::move(other.fd_)),
      final_path_(std::move(other.final_path_)),
      target_(std::move(other.target_)),
      named_path_(std::exchange(other.named_path_, {})) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        Discard();
        fd_ = std::move(other.fd_);
        final_path_ = std::move(other.final_path_);
        target_ = std::move(other.target_);
        named_path_ = std::exchange(other.named_path_, {});
    }
    return *this;
}

PendingFile::~PendingFile() {
    Discard();
}

void PendingFile::Discard() {
    fd_ = FileDescriptor();  // an unnamed file is gone with its descriptor
    if (named_path_.empty()) return;
    // Unnamed again as far as the directory shows; an error here leaves the name to the
    // clean-up, which still has it.
    if (::unlink(named_path_.c_str()) == 0 || errno == ENOENT) ForgetOnAbnormalExit(named_path_);
    named_path_.clear();
}

void PendingFile::Publish() {
    OutputSet alone;
    alone.Add(std::move(*this));
    alone.Publish();
}

// The mode of the file it replaces, and its owner and group where this user may give them (the
// owner only root; a group only one the user belongs to); a new file gets 0666 less the umask.
// Only a regular file hands its attributes on: a FIFO or another user's link planted there does
// not.
void PendingFile::TakeAttributesOfTarget() {
    mode_t mode = kNewFileMode & ~ProcessUmask();
    struct stat old {};
    if (::lstat(target_.c_str(), &old) != 0) {
        if (errno != ENOENT) ThrowSystemFailure(errno, target_);
    } else if (S_ISREG(old.st_mode)) {
        mode = old.st_mode & kModeBits;
        struct stat mine {};
        if (::fstat(fd_.Get(), &mine) != 0) ThrowSystemFailure(errno, final_path_);
        // Only when they differ: a change of owner clears the set-id bits and file capabilities.
        if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
            ::fchown(fd_.Get(), old.st_uid, old.st_gid) != 0) {
            if (errno != EPERM) ThrowSystemFailure(errno, final_path_);
            if (::fchown(fd_.Get(), static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM)
                ThrowSystemFailure(errno, final_path_);
        }
    }
    if (::fchmod(fd_.Get(), mode) != 0) ThrowSystemFailure(errno, final_path_);
}

FileDescriptor PendingFile::OpenReplacedFile() const {
    // Never blocks (a FIFO planted there) and never follows a link (another user's).
    FileDescriptor file(
        ::open(target_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return FileDescriptor();
    return file;
}

// An unnamed output gets a temporary name beside its target, the step before the rename.
void PendingFile::GiveName() {
    if (!named_path_.empty()) return;
    const std::string directory = DirectoryOf(target_);
    const std::string from = "/proc/self/fd/" + std::to_string(fd_.Get());
    for (;;) {
        std::string name = TemporaryName(directory, UniqueSuffix());
        RemoveOnAbnormalExit(name);
        if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            named_path_ = name;
            return;
        }
        int error = errno;
        ForgetOnAbnormalExit(name);
        if (error != EEXIST) ThrowSystemFailure(error, target_);
    }
}

void PendingFile::MoveIntoPlace() {
    if (::rename(named_path_.c_str(), target_.c_str()) != 0) ThrowSystemFailure(errno, target_);
    ForgetOnAbnormalExit(named_path_);
    named_path_.clear();
    TellStep(FileStep::kRenamed, final_path_);
}

// ---- OutputSet ----

void OutputSet::Add(PendingFile file) {
    files_.push_back(std::move(file));
}

void OutputSet::Publish() {
    for (PendingFile& file : files_) {
        SyncFile(file.Fd(), file.FinalPath());
        file.TakeAttributesOfTarget();
    }
    for (PendingFile& file : files_) {
        if (FileDescriptor replaced = file.OpenReplacedFile(); replaced.Get() >= 0)
            replaced_.push_back(std::move(replaced));
    }
    {
        // From the first name to the last rename no terminating signal comes between: the old
        // files or the new ones, all of them.
        TerminatingSignalsHeld held;
        for (PendingFile& file : files_) file.GiveName();
        for (PendingFile& file : files_) file.MoveIntoPlace();
    }
    // The renames reach the disk with their directories.
    std::set<std::string> directories;
    for (PendingFile& file : files_) {
        directories.insert(DirectoryOf(file.Target()));
        file.fd_.Close(file.FinalPath());
    }
    files_.clear();
    for (const std::string& directory : directories) SyncDirectory(directory);
}

FilesLetGoAside::FilesLetGoAside(std::vector<FileDescriptor> files) {
    threads_.reserve(files.size());
    // The threads keep the terminating signals held, so that they reach the main thread.
    TerminatingSignalsHeld held;
    for (FileDescriptor& file : files) {
        try {
            threads_.emplace_back(
                [closing = std::move(file)]() mutable { closing = FileDescriptor(); });
        } catch (const std::system_error&) {
            // closed with the lambda that did not get its thread, here
        }
    }
}

FilesLetGoAside::~FilesLetGoAside() {
    for (std::thread& thread : threads_) thread.join();
}

// ---- the rest ----

void RemoveStaleTemporaries(const std::string& directory) {
    DIR* entries = ::opendir(directory.c_str());
    if (entries == nullptr) return;  // nothing to sweep that this run could reach
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(entries)) {
        pid_t owner = TemporaryOwner(entry->d_name);
        if (owner <= 0 || owner == ::getpid() || !ProcessIsGone(owner)) continue;
        std::string path = JoinPath(directory, entry->d_name);
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != me)
            continue;
        ::unlink(path.c_str());  // see above: what stays is the next run's to remove
    }
    ::closedir(entries);
}

FileDescriptor OpenOwnFileForReading(const std::string& path) {
    return OpenForReading(path, O_NOFOLLOW);
}

FileDescriptor OpenRegularFileForReading(const std::string& path) {
    return OpenForReading(path, 0);
}

StandardDescriptors OpenClosedStandardDescriptors() {
    bool closed[3] = {};
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        closed[fd] = true;
        // The lowest free descriptor: this one, since the ones below it are open by now. Without
        // a /dev/null it stays closed; there is nothing better to put there.
        int null_fd = ::open("/dev/null", O_RDWR);
        if (null_fd >= 0 && null_fd != fd) ::close(null_fd);
    }
    ProcessUmask();
    return {closed[0], closed[1], closed[2]};
}

}  // namespace zebu
