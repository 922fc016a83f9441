#include "sort/builtin_sort.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <random>

#include "report/report_test_support.h"
#include "sort/system_sort.h"
#include "text/child_process.h"
#include "text/file_faults.h"

namespace zebu {
namespace {

using report_test::FailureNumberOf;
using report_test::ReadBytes;
using report_test::ScratchDirectory;
using report_test::WriteBytes;
using report_test::fs::directory_iterator;

std::string Sorted(const std::string& input, const SortLimits& limits = {}) {
    WriteBytes("in.txt", input);
    SortFileLines("in.txt", "out.txt", limits);
    return ReadBytes("out.txt");
}

// Whole lines in ascending unsigned byte order; a last line without LF gets one.
TEST(BuiltInSort, OrdersWholeLinesByUnsignedBytes) {
    ScratchDirectory dir;
    const std::string sentinel(15, '\xFE');
    struct Case {
        std::string input;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"b\r\na\r\n", "a\r\nb\r\n"},
        {"AB\r\nA\r\n", "A\r\nAB\r\n"},
        {sentinel + ", 0 \r\n9:999/1\r\n\xFF:1/1\r\nUnknown\r\n",
         "9:999/1\r\nUnknown\r\n" + sentinel + ", 0 \r\n\xFF:1/1\r\n"},
        {"z\nb\na", "a\nb\nz\n"},
        {"b\n\na\n", "\na\nb\n"},
        // lines that agree in their first eight bytes, or are shorter and end in NUL bytes
        {std::string("abcdefgh\0\nab\0\nabcdefgh\nab\nabcdefgg\xFF\nabcdefg\n", 44),
         std::string("ab\nab\0\nabcdefg\nabcdefgg\xFF\nabcdefgh\nabcdefgh\0\n", 44)},
    };
    for (const Case& c : cases) EXPECT_EQ(Sorted(c.input), c.expected) << c.input;
}

// Many runs merged in several passes give what one run in memory gives, and no run file stays.
TEST(BuiltInSort, MergedRunsMatchASortInMemory) {
    ScratchDirectory dir;
    std::mt19937 random(7);
    std::vector<std::string> lines;
    std::string input;
    for (int i = 0; i < 3000; ++i) {
        std::string line = std::to_string(random() % 50) + ":" + std::to_string(random() % 997) +
                           "/" + std::to_string(random() % 13) + std::string(random() % 9, ' ') +
                           ", 1 , 0 \r";
        lines.push_back(line);
        input += line + "\n";
    }
    std::sort(lines.begin(), lines.end());
    std::string expected;
    for (const std::string& line : lines) expected += line + "\n";

    EXPECT_EQ(Sorted(input, {.RunBytes = 512, .MergeFanIn = 3}), expected);
    EXPECT_EQ(Sorted(input, {.RunBytes = 1 << 20, .MergeFanIn = 16}), expected);
    int files = 0;
    for ([[maybe_unused]] const auto& entry : directory_iterator(dir.Path())) ++files;
    EXPECT_EQ(files, 2);  // in.txt and out.txt
}

// The same bytes as the system's sort under LC_ALL=C, where that program exists.
TEST(BuiltInSort, SameBytesAsTheSystemSort) {
    ScratchDirectory dir;
    const char* path = std::getenv("PATH");
    if (!path || !FindOnPath("sort", path)) GTEST_SKIP() << "no system sort";
    std::string input;
    for (int i = 255; i > 0; i -= 3) {
        input += std::string(1, static_cast<char>(i)) + "x" + std::to_string(i % 7) + "\r\n";
    }
    input += "no line end";
    WriteBytes("in.txt", input);
    ASSERT_TRUE(RunSystemSort("in.txt", "system.txt"));
    SortFileLines("in.txt", "builtin.txt", {.RunBytes = 64, .MergeFanIn = 2});
    EXPECT_EQ(ReadBytes("builtin.txt"), ReadBytes("system.txt"));
}

TEST(BuiltInSort, FailuresOfFiles) {
    ScratchDirectory dir;
    WriteBytes("in.txt", "f\ne\nd\nc\nb\na\n");  // several runs of 64 bytes
    EXPECT_EQ(FailureNumberOf([] { SortFileLines("missing.txt", "out.txt"); }),
              failure::kFileNotFound);
    // A full disk while the runs are written (named by the output they are for), and while the
    // output is.
    for (int call : {1, 2}) {
        FaultPlan plan;
        plan.FailWrites("out.txt", call, ENOSPC);
        ScopedFileFaults faults(plan);
        std::string named;
        EXPECT_EQ(FailureNumberOf([&] {
                      try {
                          SortFileLines("in.txt", "out.txt", {.RunBytes = 64, .MergeFanIn = 2});
                      } catch (const Failure& f) {
                          named = f.Path();
                          throw;
                      }
                  }),
                  failure::kDiskFull)
            << call;
        EXPECT_EQ(named, "out.txt") << call;
    }
}

}  // namespace
}  // namespace zebu
