// Raw access to files with the programs' failure rules: every error of the operating system
// becomes a Failure with its number; interrupted calls are repeated.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace zebu {

// A file descriptor that is closed when it goes out of scope.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int Get() const { return fd_; }
    // Gives the descriptor up: the caller closes it.
    int Release() { return std::exchange(fd_, -1); }
    // Closes now, reporting the error that a late write may show only here.
    void Close(const std::string& path);

  private:
    int fd_;
};

// Writes every byte; a failure names `path`.
void WriteAll(int fd, std::string_view bytes, const std::string& path);

// Reads what one call gives, up to `size` bytes; 0 at the end of the file.
size_t ReadSome(int fd, char* buffer, size_t size, const std::string& path);

// Reads up to `size` bytes from `offset`; fewer only at the end of the file.
size_t ReadAt(int fd, char* buffer, size_t size, long long offset, const std::string& path);

// The directory part of a path: "." for a bare name, "/" for a name in the root.
std::string DirectoryOf(const std::string& path);

// The last part of a path: the name after the last "/".
std::string BaseNameOf(const std::string& path);

// True when `path` names anything but a directory (a file, a device, a FIFO), links followed.
bool IsPresentNonDirectory(const std::string& path);

// Creates `path` fresh for writing. Whatever stands under the name is removed first (a file, a
// symbolic link, a FIFO planted in a shared directory), and the new file is created exclusively
// without following links, so nothing planted can redirect the write or block the run. Mode 0666
// less the umask.
FileDescriptor CreateFreshFile(const std::string& path);

// Flushes a written file to the disk; a failure names `path`.
void SyncFile(int fd, const std::string& path);

// A file under a unique hidden name in the directory of `final_path` (".NAME.XXXXXX", mode 0666
// less the umask), for an output that takes the place of `final_path` only when it is complete,
// or for a private copy that never does. Until then it is removed when the object goes, and by
// the clean-up of a failed or killed run before that.
class TemporaryFile {
  public:
    static TemporaryFile CreateBeside(const std::string& final_path);

    TemporaryFile() = default;
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    int Fd() const { return fd_.Get(); }
    const std::string& Path() const { return path_; }  // empty once it has replaced its file
    const std::string& FinalPath() const { return final_path_; }
    // Hands the descriptor to a writer of its own; the name stays with this object.
    FileDescriptor TakeFd() { return std::move(fd_); }
    // Closes the descriptor, reporting the error that a late write may show only here.
    void CloseFd() { fd_.Close(path_); }
    // Syncs and closes the file (if this object still holds it), renames it over the final path
    // and syncs the directory, so the new file is there after a crash. From then on it is the
    // final file and is left alone.
    void Replace();

  private:
    void Remove();

    FileDescriptor fd_;
    std::string path_;
    std::string final_path_;
};

// A file without a name in `directory`, open for reading and writing, readable by the owner
// only: it goes when its descriptor is closed, however the program ends (a private copy that
// must never be left behind, even after SIGKILL). Where the file system cannot make a file
// without a name, one is made under a unique hidden name and its name removed at once.
FileDescriptor CreateUnnamedFile(const std::string& directory);

// Opens for reading a file the program wrote itself (a work file, a sorted copy): a symbolic
// link under its name is refused, and anything that is not a regular file (a FIFO planted under
// the name) fails at once instead of blocking.
FileDescriptor OpenOwnFileForReading(const std::string& path);

// Opens any file for reading, following links, but fails at once on anything that is not a
// regular file instead of blocking on it.
FileDescriptor OpenRegularFileForReading(const std::string& path);

}  // namespace zebu
