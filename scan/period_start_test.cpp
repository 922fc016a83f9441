#include "scan/period_start.h"

#include <gtest/gtest.h>

namespace zebu {
namespace {

// The start of the period of `logs` read one after the other, with the chosen `period`.
std::string PeriodStartOf(const std::vector<std::string>& logs, std::string* last_line = nullptr,
                          const Period& period = {}) {
    std::vector<MemoryLog> memory;
    for (const std::string& log : logs) memory.push_back({"FD.LOG", log});
    LogLines lines(memory, period);
    std::string last;
    std::string result = FindPeriodStart(lines, last);
    if (last_line != nullptr) *last_line = last;
    return result;
}

std::string PeriodStartOf(const std::string& log, std::string* last_line = nullptr) {
    return PeriodStartOf(std::vector<std::string>{log}, last_line);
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

// Several logs are one text: the next line may be the next log's first, and "the last lines of
// the log" are those of the last log.
TEST(PeriodStart, AcrossSeveralLogs) {
    const std::string time_line = "+ 12:34:56  started\r\n";
    struct Case {
        std::vector<std::string> logs;
        std::string start;
        std::string last_line;
    } cases[] = {
        {{"no header\r\n", kHeader + "\r\n" + time_line + "more\r\n"},
         "Thu 04 Jul 91 12:34:56",
         "+ 12:34:56  started"},
        {{"x\r\n" + kHeader + "\r\n", time_line, "more"}, "Thu 04 Jul 91 12:34:56",
         "+ 12:34:56  started"},
        {{kHeader + "\r\n" + time_line, ""}, "NO START TIME", "+ 12:34:56  started"},
        {{kHeader + "\r\n" + time_line, "", "\r\n"}, "Thu 04 Jul 91 12:34:56",
         "+ 12:34:56  started"},
        // A Ctrl-Z ends its own log only.
        {{kHeader + "\r\n" + time_line + "\x1A", "next log\r\n"}, "Thu 04 Jul 91 12:34:56",
         "+ 12:34:56  started"},
        {{"a\r\n", "b\r\n"}, "NO START TIME", "b"},
    };
    for (const auto& c : cases) {
        std::string last;
        EXPECT_EQ(PeriodStartOf(c.logs, &last), c.start) << c.logs.front();
        EXPECT_EQ(last, c.last_line) << c.logs.front();
    }
}

// With a period, the pre-pass reads the lines of the period only: its first header, and the
// next line of the period after it.
TEST(PeriodStart, OfTheChosenPeriod) {
    const std::string log = "----------  Wed 03 Jul 91, FD\r\n+ 01:00:00  a\r\n" + kHeader +
                            "\r\n+ 04:00:00  b\r\n" +
                            "----------  Fri 05 Jul 91, FD\r\n+ 05:00:00  c\r\n" +
                            "----------  Sat 06 Jul 91, FD\r\n+ 06:00:00  d\r\n";
    const CivilDate july4{1991, 7, 4}, july5{1991, 7, 5}, july6{1991, 7, 6}, july9{1991, 7, 9};
    std::string last;
    EXPECT_EQ(PeriodStartOf({log}, &last, Period{july4, july5}), "Thu 04 Jul 91 04:00:00");
    EXPECT_EQ(last, "+ 04:00:00  b");
    EXPECT_EQ(PeriodStartOf({log}, &last, Period{july5, july6}), "Fri 05 Jul 91 05:00:00");
    // The header and the line after it are the last lines of the period.
    EXPECT_EQ(PeriodStartOf({log}, &last, Period{july5, july5}), "NO START TIME");
    EXPECT_EQ(last, "+ 05:00:00  c");
    EXPECT_EQ(PeriodStartOf({log}, &last, Period{july9, std::nullopt}), "NO START TIME");
    EXPECT_EQ(last, "");
}

}  // namespace
}  // namespace zebu
