#include "text/failure.h"

#include <sys/stat.h>

#include <cerrno>

#include "text/file_io.h"

namespace zebu {

Failure::Failure(int number, std::string path)
    : std::runtime_error("failure " + std::to_string(number)),
      number_(number),
      path_(std::move(path)) {}

namespace {

// True when the directory part of `path` exists (a bare file name lives in the current one).
bool ParentDirectoryExists(const std::string& path) {
    struct stat info {};
    return ::stat(DirectoryOf(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A failure with no row in the message table shows "Unknown error".
constexpr int kUnknownBase = 100;

}  // namespace

int FailureNumberForError(int err, const std::string& path) {
    switch (err) {
        case ENOENT:
            return ParentDirectoryExists(path) ? failure::kFileNotFound : failure::kPathNotFound;
        case ENOTDIR:
            return failure::kPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case ETXTBSY:
            return failure::kPermissionDenied;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return failure::kDiskFull;
        case EMFILE:
        case ENFILE:
            return failure::kTooManyFiles;
        case ENOMEM:
            return failure::kOutOfMemory;
        case EIO:
            return failure::kDeviceIoError;
        case EISDIR:
        case ELOOP:  // a symbolic link where the program's own file belongs
            return failure::kPathFileAccessError;
        case ENAMETOOLONG:
            return 64;  // "Bad file name"
        case EEXIST:
            return 58;  // "File already exists"
        case EXDEV:
            return 74;  // "Rename accross disks"
        case EBADF:
            return 52;  // "Bad file name or number"
        case ENXIO:
        case ENODEV:
            return 68;  // "Device unavailable"
        default:
            return kUnknownBase + err;
    }
}

void ThrowSystemFailure(int err, const std::string& path) {
    throw Failure(FailureNumberForError(err, path), path);
}

}  // namespace zebu
