#include "text/failure.h"

#include <sys/stat.h>

#include <cerrno>

#include "text/file_io.h"

namespace zebu {

Failure::Failure(int number, std::string path, int system_error)
    : std::runtime_error("failure " + std::to_string(number)),
      number_(number),
      path_(std::move(path)),
      system_error_(system_error) {}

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
            return failure::kBadFileName;
        case EEXIST:
            return failure::kFileAlreadyExists;
        case EXDEV:
            return failure::kRenameAcrossDisks;
        case EBADF:
            return failure::kBadFileNameOrNumber;
        case EOPNOTSUPP:
            return failure::kAdvancedFeatureUnavailable;
        case ENXIO:
        case ENODEV:
            return failure::kDeviceUnavailable;
        default:
            return kUnknownBase + err;
    }
}

void ThrowSystemFailure(int err, const std::string& path) {
    throw Failure(FailureNumberForError(err, path), path, err);
}

}  // namespace zebu
