// The one failure type of the programs. Every failure of a file, device, memory or arithmetic
// operation is thrown as a Failure carrying its failure number; the driver's failure handler is
// the only place that catches it.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zebu {

class Failure : public std::runtime_error {
  public:
    // `path` names the file the failure happened on, when there is one: the plain report of a
    // failure on standard error names it.
    explicit Failure(int number, std::string path = {});
    int Number() const { return number_; }
    const std::string& Path() const { return path_; }

    // A failure explained by lines that stand below its message: what was being read and why
    // it failed ("Unable to decompress FD.LOG.gz with gzip").
    static Failure Explained(int number, std::vector<std::string> lines) {
        Failure f(number);
        f.lines_ = std::move(lines);
        return f;
    }
    const std::vector<std::string>& Lines() const { return lines_; }

    // A failure whose error box and lines the detecting step has already shown: the handler
    // only ends the program with status 1.
    static Failure AlreadyShown(int number) {
        Failure f(number);
        f.shown_ = true;
        return f;
    }
    bool IsAlreadyShown() const { return shown_; }

  private:
    int number_;
    std::string path_;
    std::vector<std::string> lines_;
    bool shown_ = false;
};

// Well-known failure numbers (the message table has the rest).
namespace failure {
inline constexpr int kSyntaxError = 2;  // a command line that is refused
inline constexpr int kOutOfData = 4;
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace failure

// The failure number for an operating-system error `err` (an errno value) met while working on
// `path`. A missing file is 53, unless a directory of its path is missing (76).
int FailureNumberForError(int err, const std::string& path = {});

// Throws the Failure for errno value `err`.
[[noreturn]] void ThrowSystemFailure(int err, const std::string& path = {});

}  // namespace zebu
