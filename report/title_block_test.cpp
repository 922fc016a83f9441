#include "report/title_block.h"

#include <gtest/gtest.h>

#include "report/report_harness.h"

namespace zebu {
namespace {

using report_test::ReadBytes;
using report_test::ScratchDirectory;
using report_test::SplitCrLf;
using report_test::SystemNameField;

// Every call writes title.txt, so each test makes a ScratchDirectory before calling it. The period
// start, log date and last time are fixed, so every case ends with the same kPeriodLine.
std::vector<std::string> TitleLines(const std::string& log_name, const std::string& field) {
    RunSettings settings;
    settings.LogNames = {log_name};
    settings.PeriodStart = "Thu 04 Jul 91 00:02:11";
    settings.Style = BoxStyle::Plain;
    ScannerState scan;
    scan.LogDate = "Sat 06 Jul 91";
    scan.LastPlusTime = "23:58:40";
    {
        TextWriter report("title.txt");
        WriteTitleBlock(report, TitleFactsOf(settings, scan, field), settings.Style);
        report.Close();
    }
    std::vector<std::string> lines = SplitCrLf(ReadBytes("title.txt"));
    // Cutting six lines from the end presumes the heading writes exactly six; a heading of another
    // length would shift every expected vector below.
    lines.resize(lines.size() - 6);  // the Part I heading follows
    return lines;
}

// The period text as TitleFactsOf joins it: "From ", the start, two blanks, "to", two blanks, then
// the log date and last time, indented 12 blanks.
const std::string kPeriodLine =
    std::string(12, ' ') + "From Thu 04 Jul 91 00:02:11  to  Sat 06 Jul 91 23:58:40";
const std::string kStatisticsLine =
    std::string(18, ' ') + "FrontDoor Log Statistics for the period";

TEST(TitleBlock, LinesForLogNamesAndSystemNames) {
    ScratchDirectory dir;
    struct Case {
        std::string log_name;
        std::string field;
        std::vector<std::string> expected;
    } cases[] = {
        {"FD.LOG",
         report_test::kUndefinedSystemName,
         {"", "FD.LOG" + std::string(52, ' ') + "ZEBU Version 1.01e", "", kStatisticsLine,
          kPeriodLine}},
        // A name of 20 characters starts in column 28; an empty one is a line of 37 blanks.
        {"FD.LOG",
         SystemNameField("The Zebra Crossing 1"),
         {"", "FD.LOG" + std::string(52, ' ') + "ZEBU Version 1.01e",
          std::string(27, ' ') + "The Zebra Crossing 1", kStatisticsLine, kPeriodLine}},
        {"FD.LOG",
         SystemNameField(""),
         {"", "FD.LOG" + std::string(52, ' ') + "ZEBU Version 1.01e", std::string(37, ' '),
          kStatisticsLine, kPeriodLine}},
        // A field without end mark gives no name line.
        {"FD.LOG",
         std::string(44, 'x'),
         {"", "FD.LOG" + std::string(52, ' ') + "ZEBU Version 1.01e", kStatisticsLine,
          kPeriodLine}},
        // A log name of 58 characters keeps the version on its line; 59 moves it to the next.
        {std::string(58, 'L'),
         report_test::kUndefinedSystemName,
         {"", std::string(58, 'L') + "ZEBU Version 1.01e", "", kStatisticsLine, kPeriodLine}},
        {std::string(59, 'L'),
         report_test::kUndefinedSystemName,
         {"", std::string(59, 'L'), std::string(58, ' ') + "ZEBU Version 1.01e", "",
          kStatisticsLine, kPeriodLine}},
    };
    // The message names the field as well, since most cases share the log name FD.LOG.
    for (const Case& c : cases) {
        EXPECT_EQ(TitleLines(c.log_name, c.field), c.expected) << c.log_name << " " << c.field;
    }
}

// Index 2 is the name line, after the blank line and the log name line; the field is built as the
// lead-in "P^", the name and the end mark "@".
TEST(TitleBlock, NameOfFortyOneCharactersStartsInColumn18) {
    ScratchDirectory dir;
    std::string name(41, 'N');
    std::string field = "P^" + name + "@";
    EXPECT_EQ(TitleLines("FD.LOG", field)[2], std::string(17, ' ') + name);
}

}  // namespace
}  // namespace zebu
