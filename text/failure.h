// The one failure type of the programs.
//
// How the programs deal with their own failures, everywhere:
//   - A step that cannot do what it is asked throws a Failure carrying its failure number (and
//     the file it happened on, when there is one, and the operating system's error). It never
//     returns a flag, an empty optional or a code in place of a failure, and never passes a
//     failure off as success.
//   - Nothing catches a Failure on the way up except the top of each program: the analyzer's
//     failure handler and the splitter's main routine, which turn it into the message, the
//     clean-up and the exit status. (Destructors, which must not throw, close quietly; a
//     caller that wants to see an error calls the explicit Close() first.)
//   - A terminating signal is noticed by the normal code path at its next step and travels as
//     a Failure too (Stopped), so the same unwinding and clean-up serve it; the top then ends
//     the program by that signal.
//   - Answers that are not failures (the lock is busy, a program is not on PATH, a child ended
//     with a status other than 0) are plain return values.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zebu {

class Failure : public std::runtime_error {
  public:
    // `path` names the file the failure happened on, when there is one: the plain report of a
    // failure on standard error names it. `system_error` is the errno value it came from, 0 when
    // the program found the failure itself.
    explicit Failure(int number, std::string path = {}, int system_error = 0);
    int Number() const { return number_; }
    const std::string& Path() const { return path_; }
    int SystemError() const { return system_error_; }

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

    // The run was asked to stop by the terminating signal `signal_number`: the top cleans up and
    // ends the program by that signal. Nothing is shown.
    static Failure Stopped(int signal_number) {
        Failure f(kStoppedNumber);
        f.stop_signal_ = signal_number;
        return f;
    }
    // The signal of a Stopped failure, 0 for any other.
    int StopSignal() const { return stop_signal_; }

  private:
    static constexpr int kStoppedNumber = 0;

    int number_;
    std::string path_;
    int system_error_ = 0;
    std::vector<std::string> lines_;
    bool shown_ = false;
    int stop_signal_ = 0;
};

// Failure numbers by name, as the message table has them.
namespace failure {
inline constexpr int kSyntaxError = 2;  // a command line that is refused
inline constexpr int kOutOfData = 4;
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kDeviceTimeout = 24;
inline constexpr int kInternalError = 51;
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kFileAlreadyExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kAdvancedFeatureUnavailable = 73;
inline constexpr int kRenameAcrossDisks = 74;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace failure

// The failure number for an operating-system error `err` (an errno value) met while working on
// `path`. A missing file is 53, unless a directory of its path is missing (76).
int FailureNumberForError(int err, const std::string& path = {});

// Throws the Failure for errno value `err`.
[[noreturn]] void ThrowSystemFailure(int err, const std::string& path = {});

}  // namespace zebu
