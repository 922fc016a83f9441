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

}  // namespace zebu
