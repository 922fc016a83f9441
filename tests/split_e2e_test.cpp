// Reports made by zebu from the example log, cut by zebusplt: every part file begins with the
// report's heading, and the parts together hold the report's non-empty lines after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/process.h"

namespace zebu::testing {
namespace {

// Checks zebusplt end to end on reports zebu makes from the example log, in both its default and
// -NHA styles. Lines splits CRLF text, and HeadingLength finds where the report's heading ends,
// which is the line with "From" at column 12. The first test runs zebu, then zebusplt in the same
// directory. It checks that each of the five part files repeats that heading and that, read in
// order, their remaining lines are the report's non-empty lines. The second test checks that each
// argument is either answered or refused, and that no part file is written either way.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        // A last line with no CRLF is kept; text ending in CRLF gets no empty final line, so
        // "a\r\nb" and "a\r\nb\r\n" both give {"a", "b"}.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

size_t HeadingLength(const std::vector<std::string>& lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        // The size check keeps lines too short to hold all four letters at columns 12 to 15 from
        // matching on a partial compare.
        if (lines[i].size() >= 16 && lines[i].compare(12, 4, "From") == 0) return i + 1;
    }
    // With no such line the whole report counts as heading, which the assertion below rejects.
    return lines.size();
}

TEST(SplitEndToEnd, ReportsOfBothStylesSplitIntoTheirFiveParts) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"-NHA"}}) {
        TempDir dir;
        std::filesystem::copy_file(std::string(ZEBU_EXAMPLES_DIR) + "/FD.LOG", dir / "FD.LOG");
        ASSERT_EQ(RunProcess(ZEBU_BINARY, arguments, dir.path()).exit_status, 0);
        std::vector<std::string> report = Lines(ReadFile(dir / "ZEBURpt.Txt"));
        const size_t heading = HeadingLength(report);
        ASSERT_LT(heading, report.size());

        ProcessResult split = RunProcess(ZEBUSPLT_BINARY, {}, dir.path());
        EXPECT_EQ(split.exit_status, 0);
        EXPECT_EQ(split.out,
                  "ZEBURpt1.Txt - Done\r\nZEBURpt2.Txt - Done\r\nZEBURpt3.Txt - Done\r\n"
                  "ZEBURpt4.Txt - Done\r\nZEBURpt5.Txt - Done\r\nFinished!\r\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "ZEBURpt6.Txt"));

        std::vector<std::string> expected_parts;
        for (size_t i = heading; i < report.size(); ++i) {
            // Blank report lines are not expected to reappear in the parts.
            if (!report[i].empty()) expected_parts.push_back(report[i]);
        }
        std::vector<std::string> parts;
        for (int n = 1; n <= 5; ++n) {
            std::string bytes = ReadFile(dir / ("ZEBURpt" + std::to_string(n) + ".Txt"));
            ASSERT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
            std::vector<std::string> lines = Lines(bytes);
            // Each part must hold at least one line after its copy of the heading.
            ASSERT_GT(lines.size(), heading);
            for (size_t i = 0; i < heading; ++i) EXPECT_EQ(lines[i], report[i]) << n;
            // Parts are joined in the order 1 to 5, so the comparison also checks that order.
            parts.insert(parts.end(), lines.begin() + static_cast<long>(heading), lines.end());
        }
        EXPECT_EQ(parts, expected_parts);
    }
}

// Only --help and --version are answered; any other argument is refused. None of them reads the
// report or writes a part file.
TEST(SplitEndToEnd, ArgumentsAreAnsweredOrRefusedWithoutSplitting) {
    const std::string usage = "Usage: zebusplt [--help | --version]";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out_start;
        std::string err;
    } cases[] = {
        {{"--version"}, 0, "zebusplt 1.01e (Linux release " ZEBU_RELEASE ")\n", ""},
        {{"--help"}, 0, usage + "\nCuts ZEBURpt.Txt", ""},
        {{"-x"}, 1, "", "zebusplt: unknown argument -x\nzebusplt: " + usage + "\n"},
        {{"ZEBURpt.Txt"},
         1,
         "",
         "zebusplt: unknown argument ZEBURpt.Txt\nzebusplt: " + usage + "\n"},
        {{"--help", "-V"}, 1, "", "zebusplt: unknown argument -V\nzebusplt: " + usage + "\n"},
        {{"-h"}, 1, "", "zebusplt: unknown argument -h\nzebusplt: " + usage + "\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "ZEBURpt.Txt", "a report\r\n");
        ProcessResult r = RunProcess(ZEBUSPLT_BINARY, c.arguments, dir.path());
        const std::string what = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(r.exit_status, c.status) << what;
        // Only the start of standard output is checked, since the help text goes on past the usage
        // line.
        EXPECT_EQ(r.out.substr(0, c.out_start.size()), c.out_start) << what;
        if (c.out_start.empty()) {
            EXPECT_EQ(r.out, "") << what;
        }
        EXPECT_EQ(r.err, c.err) << what;
        // The report alone remains, which shows that no part file was made.
        EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"ZEBURpt.Txt"}) << what;
    }
}

}  // namespace
}  // namespace zebu::testing
