#include "driver/period_start.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zebu {
namespace {

std::string PeriodStartOf(const std::string& log, std::string* last_line = nullptr) {
    namespace fs = std::filesystem;
    fs::path path = fs::temp_directory_path() / ("zebu_period_" + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary) << log;
    std::string last;
    std::string result = FindPeriodStart(path.string(), last);
    fs::remove(path);
    if (last_line != nullptr) *last_line = last;
    return result;
}

const std::string kHeader = "----------  Thu 04 Jul 91, FD 2.02";

TEST(PeriodStart, FromTheFirstDayHeaderAndTheNextTimeStamp) {
    struct Case {
        std::string log;
        std::string start;
    } cases[] = {
        {kHeader + "\r\n+ 12:34:56  FrontDoor 2.02 started\r\n+ 12:35:00  x\r\n",
         "Thu 04 Jul 91 12:34:56"},
        // No "FD" from column 28: the date is the rest of the header line.
        {"----------  Thu 04 Jul 91, mailer\r\n+  9:05:07  a\r\nmore\r\n",
         "Thu 04 Jul 91, mailer  9:05:07"},
        {"no header here\r\nnor here\r\n", "NO START TIME"},
        // The header and the line after it are the last lines of the log.
        {kHeader + "\r\n+ 12:34:56  started\r\n", "NO START TIME"},
        // A header as the very last line: no time line to read.
        {"+ 01:00:00  x\r\n" + kHeader + "\r\n", "NO START TIME"},
        {kHeader, "NO START TIME"},
        {"", "NO START TIME"},
        // A Ctrl-Z ends the text.
        {kHeader + "\r\n+ 12:34:56  x\r\n\x1A" + "more\r\n", "NO START TIME"},
        // A short line after the header gives a short time text.
        {kHeader + "\r\n+ 1\r\nend\r\n", "Thu 04 Jul 91 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(PeriodStartOf(c.log), c.start) << c.log;
}

TEST(PeriodStart, LeavesTheLastLineReadForTheScan) {
    std::string last;
    PeriodStartOf("first\r\n" + kHeader + "\r\n+ 12:34:56  started\r\nrest\r\n", &last);
    EXPECT_EQ(last, "+ 12:34:56  started");
    PeriodStartOf("only\r\nlines\r\n", &last);
    EXPECT_EQ(last, "lines");
}

}  // namespace
}  // namespace zebu
