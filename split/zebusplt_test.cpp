// Runs the built zebusplt program in a temporary directory, as an operator would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "split/report_fixture.h"
#include "split/splitter.h"

namespace zebu::split_test {
namespace {

struct ProgramResult {
    int ExitStatus = -1;
    std::string Output;
};

// Starts zebusplt with `dir` as its current directory and collects its standard output.
ProgramResult RunProgram(const TempDir& dir) {
    ProgramResult result;
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) {
        ADD_FAILURE() << "pipe failed";
        return result;
    }
    pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        if (::chdir(dir.Path().c_str()) == 0) ::execl(ZEBUSPLT_BINARY, "zebusplt", nullptr);
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    char buffer[4096];
    for (ssize_t count; (count = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
        result.Output.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(pipe_ends[0]);
    int status = 0;
    if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        result.ExitStatus = WEXITSTATUS(status);
    }
    return result;
}

struct ProgramCase {
    const char* Name;
    bool WithReport;
    std::string Output;
};

const ProgramCase kProgramCases[] = {
    {"SplitsTheReportInItsCurrentDirectory", true,
     "ZEBURpt1.Txt - Done\r\nZEBURpt2.Txt - Done\r\nZEBURpt3.Txt - Done\r\n"
     "ZEBURpt4.Txt - Done\r\nZEBURpt5.Txt - Done\r\nFinished!\r\n"},
    {"MissingReportBombs", false, "\aProgram bombed!\r\n"},
};

void PrintTo(const ProgramCase& test_case, std::ostream* out) {
    *out << test_case.Name;
}

class ProgramTest : public testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramTest, EndsWithStatusZeroAndItsMessages) {
    const ProgramCase& test_case = GetParam();
    TempDir dir;
    const ReportFixture report = StandardReport(LineStyle::kBoxDrawing);
    if (test_case.WithReport) WriteBytes(dir.Path() / kReportFileName, report.Bytes());

    const ProgramResult result = RunProgram(dir);
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_EQ(result.Output, test_case.Output);
    if (test_case.WithReport) {
        EXPECT_EQ(ReadBytes(dir.Path() / "ZEBURpt5.Txt"), report.PartFile(4));
    }
}

INSTANTIATE_TEST_SUITE_P(split, ProgramTest, testing::ValuesIn(kProgramCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace zebu::split_test
