// Runs the built zebusplt program in a temporary directory, as an operator would.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "split/report_fixture.h"
#include "split/splitter.h"

namespace zebu::split_test {
namespace {

struct ProgramResult {
    int ExitStatus = -1;
    std::string Output;
    std::string Errors;
};

// Reads until end of file or a read error and then closes `fd`, so each pipe end is read and
// closed exactly once.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(count));
    ::close(fd);
    return text;
}

// Starts zebusplt with `dir` as its current directory and collects its standard output and
// error. A `file_size_limit` (bytes, 0 for none) is set for it alone, as `ulimit -f` would; the
// signal that the limit raises keeps its default action, as in a shell.
ProgramResult RunProgram(const TempDir& dir, rlim_t file_size_limit = 0) {
    ProgramResult result;
    int out[2], err[2];
    // On a pipe failure the result keeps exit status -1, which fails every case's status check.
    if (::pipe(out) != 0 || ::pipe(err) != 0) {
        ADD_FAILURE() << "pipe failed";
        return result;
    }
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // All four pipe ends are closed in the child after dup2, so only its standard output and
        // error hold the write ends and the parent sees end of file once the child exits.
        for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
        ::signal(SIGXFSZ, SIG_DFL);
        if (file_size_limit > 0) {
            rlimit limit{file_size_limit, file_size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Exit status 127 when chdir or execl fails, since the child must never return into the
        // test.
        if (::chdir(dir.Path().c_str()) == 0) ::execl(ZEBUSPLT_BINARY, "zebusplt", nullptr);
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // Standard error is read on its own thread while standard output is read here, so a full pipe
    // on either side cannot block the child.
    std::thread errors([&] { result.Errors = ReadAll(err[0]); });
    result.Output = ReadAll(out[0]);
    errors.join();
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child) {
        // A death by signal is reported as 128 plus the signal number, the way a shell reports it.
        result.ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    return result;
}

struct ProgramCase {
    const char* Name;
    bool WithReport;
    rlim_t FileSizeLimit;
    int ExitStatus;
    std::string Output;
    std::string Errors;
};

// For FileSizeLimitBombs, 300 bytes is smaller than the first part file: the heading alone is over
// 200 bytes and the first three frame lines add 78 bytes each. Writing ZEBURpt1.Txt fails, so no
// Done line appears; the report itself is written by the test, outside the limit.
const ProgramCase kProgramCases[] = {
    {"SplitsTheReportInItsCurrentDirectory", true, 0, 0,
     "ZEBURpt1.Txt - Done\r\nZEBURpt2.Txt - Done\r\nZEBURpt3.Txt - Done\r\n"
     "ZEBURpt4.Txt - Done\r\nZEBURpt5.Txt - Done\r\nFinished!\r\n",
     ""},
    {"MissingReportBombs", false, 0, 1, "\aProgram bombed!\r\n",
     "zebusplt: ZEBURpt.Txt: No such file or directory\n"},
    {"FileSizeLimitBombs", true, 300, 1, "\aProgram bombed!\r\n",
     "zebusplt: ZEBURpt1.Txt: File too large\n"},
};

void PrintTo(const ProgramCase& test_case, std::ostream* out) {
    *out << test_case.Name;
}

class ProgramTest : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramTest, EndsWithItsStatusAndItsMessages) {
    const ProgramCase& test_case = GetParam();
    TempDir dir;
    const ReportFixture report = StandardReport(LineStyle::kBoxDrawing);
    if (test_case.WithReport) WriteBytes(dir.Path() / kReportFileName, report.Bytes());

    const ProgramResult result = RunProgram(dir, test_case.FileSizeLimit);
    EXPECT_EQ(result.ExitStatus, test_case.ExitStatus);
    EXPECT_EQ(result.Output, test_case.Output);
    EXPECT_EQ(result.Errors, test_case.Errors);
    // A successful run is checked through its last part file, whose summary-style closing line is
    // the one most easily mistaken; a bombed run must leave only the report, or nothing when there
    // was none.
    if (test_case.ExitStatus == 0) {
        EXPECT_EQ(ReadBytes(dir.Path() / "ZEBURpt5.Txt"), report.PartFile(4));
    } else {
        // No part file, whole or half-written.
        EXPECT_EQ(dir.Names().size(), test_case.WithReport ? 1u : 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(split, ProgramTest, testing::ValuesIn(kProgramCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace zebu::split_test
