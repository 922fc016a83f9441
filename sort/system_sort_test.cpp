#include "sort/system_sort.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "report/report_test_support.h"
#include "text/child_process.h"

namespace zebu {
namespace {

using report_test::ReadBytes;
using report_test::ScratchDirectory;
using report_test::WriteBytes;

using report_test::PathSetting;

void WriteScript(const std::string& path, const std::string& body, mode_t mode = 0755) {
    WriteBytes(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), mode);
}

TEST(SystemSort, FindsTheFirstExecutableOnThePath) {
    ScratchDirectory dir;
    report_test::fs::create_directories("a");
    report_test::fs::create_directories("b");
    WriteScript("a/sort", "exit 0", 0644);  // not executable
    WriteScript("b/sort", "exit 0");
    std::string a = (dir.Path() / "a").string();
    std::string b = (dir.Path() / "b").string();
    EXPECT_EQ(FindOnPath("sort", ""), std::nullopt);
    EXPECT_EQ(FindOnPath("sort", a), std::nullopt);
    EXPECT_EQ(FindOnPath("sort", "::" + a + ":" + b), b + "/sort");
    // Relative entries never count: a program planted in the working directory is not run.
    EXPECT_EQ(FindOnPath("sort", ".:b:./b"), std::nullopt);
}

// The program gets no options, LC_ALL=C, the work file as input and the copy as output.
TEST(SystemSort, StartsTheProgramWithCAndRedirections) {
    ScratchDirectory dir;
    WriteScript("sort", "echo \"$LC_ALL $#\"; exec /bin/cat");
    WriteBytes("ZEBUTmp.$$$", "line\r\n");
    PathSetting path(dir.Path().string());
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_TRUE(RunSystemSort("ZEBUTmp.$$$", "ZEBUTmp.$$S"));
    ::unsetenv("LC_ALL");
    EXPECT_EQ(ReadBytes("ZEBUTmp.$$S"), "C 0\nline\r\n");
}

// A sort that cannot be found or fails leaves no copy, not even an old one.
TEST(SystemSort, NoCopyWhenTheProgramIsMissingOrFails) {
    ScratchDirectory dir;
    WriteBytes("ZEBUTmp.$$$", "b\na\n");
    {
        WriteBytes("ZEBUTmp.$$S", "stale");
        PathSetting empty("");
        EXPECT_FALSE(RunSystemSort("ZEBUTmp.$$$", "ZEBUTmp.$$S"));
        EXPECT_FALSE(report_test::fs::exists("ZEBUTmp.$$S"));
    }
    {
        WriteScript("sort", "echo partial; exit 2");
        PathSetting failing(dir.Path().string());
        EXPECT_FALSE(RunSystemSort("ZEBUTmp.$$$", "ZEBUTmp.$$S"));
        EXPECT_FALSE(report_test::fs::exists("ZEBUTmp.$$S"));
    }
}

}  // namespace
}  // namespace zebu
