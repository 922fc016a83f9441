// Several logs read as one and a chosen period, through the built program: the report of parts
// of a log is that of the whole, the report of a period is that of a log holding just its days,
// and a run that finds nothing to report on ends before it writes anything.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "tests/process.h"

namespace zebu::testing {
namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;
using Logs = std::vector<std::pair<std::string, std::string>>;  // name and bytes

Texts LinesOf(const std::string& text) {
    Texts lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string Joined(const Texts& lines, size_t from, size_t to) {
    std::string text;
    for (size_t i = from; i < to; ++i) text += lines[i] + "\r\n";
    return text;
}

// The run on `logs`, each named on the command line as a plain argument, with `switches`, in a
// directory of its own: what it said, its report and its data file.
struct Outputs {
    ProcessResult run;
    Texts report;
    std::string data;
};
Outputs OutputsOf(const Logs& logs, Texts switches = {}) {
    TempDir dir;
    switches.push_back("-D");
    for (const auto& [name, bytes] : logs) {
        WriteFile(dir / name, bytes);
        switches.push_back(name);
    }
    Outputs outputs;
    outputs.run = RunProcess(ZEBU_BINARY, switches, dir.path());
    outputs.report = LinesOf(ReadFile(dir / "ZEBURpt.Txt"));
    outputs.data = ReadFile(dir / "ZEBURpt.Dat");
    return outputs;
}

const std::string& ExampleLog() {
    static const std::string log = ReadFile(fs::path(ZEBU_EXAMPLES_DIR) / "FD.LOG");
    return log;
}

// The example log cut into parts where a session is open: after a "CONNECT" line (the scanner
// reads the next log's first line as the line after it) and inside a session's transfers. The
// parts read one after the other give the report of the whole, but for the log's name.
TEST(SeveralLogs, PartsOfALogGiveTheReportOfTheWhole) {
    const Texts lines = LinesOf(ExampleLog());
    ASSERT_EQ(lines[6].substr(0, 20), "=  0:03:40  CONNECT ");
    const Outputs whole = OutputsOf({{"FD.LOG", ExampleLog()}});
    ASSERT_EQ(whole.run.exit_status, 0) << whole.run.err;
    const std::vector<std::vector<size_t>> cuts = {{7}, {7, 110}, {12, 71, 140}};
    for (const auto& cut : cuts) {
        Logs parts;
        size_t from = 0;
        for (size_t i = 0; i <= cut.size(); ++i) {
            const size_t to = i < cut.size() ? cut[i] : lines.size();
            parts.push_back({"FD" + std::to_string(i + 1) + ".LOG", Joined(lines, from, to)});
            from = to;
        }
        const Outputs split = OutputsOf(parts);
        EXPECT_EQ(split.run.exit_status, 0) << split.run.err;
        ASSERT_EQ(split.report.size(), whole.report.size());
        const std::string title = "FD1.LOG +" + std::to_string(cut.size());
        EXPECT_EQ(split.report[1].substr(0, title.size() + 1), title + " ");
        for (size_t i = 0; i < whole.report.size(); ++i) {
            if (i == 1) continue;
            EXPECT_EQ(split.report[i], whole.report[i]) << "line " << i;
        }
        EXPECT_TRUE(split.data == whole.data);
    }
}

// The first log holds no day header: the period starts at the second log's first header.
TEST(SeveralLogs, ThePeriodStartsInTheSecondLog) {
    const Outputs outputs = OutputsOf(
        {{"FD1.LOG", "+ 23:58:00  Mailer started\r\n= 23:59:00  ATZ\r\n"}, {"FD2.LOG", ExampleLog()}});
    ASSERT_EQ(outputs.run.exit_status, 0) << outputs.run.err;
    EXPECT_EQ(outputs.report[1].substr(0, 10), "FD1.LOG +1");
    EXPECT_NE(outputs.report[4].find("From Thu 04 Jul 91  0:00:05  to  Sat 6 Jul 91  3:01:30"),
              std::string::npos)
        << outputs.report[4];
}

// A month of the mailer: ten copies of the example log's three days, for July 1 to 30, 1991,
// each day's section on its own. A header whose date cannot be read stands inside day 12, and
// belongs to it.
std::vector<std::string> MonthOfSections() {
    const Texts lines = LinesOf(ExampleLog());
    const size_t day_starts[] = {0, 70, 136, lines.size()};
    const char* weekdays[] = {"Thu", "Fri", "Sat"};
    std::vector<std::string> sections;
    for (int copy = 0; copy < 10; ++copy) {
        for (int d = 0; d < 3; ++d) {
            const int day = copy * 3 + d + 1;
            Texts section(lines.begin() + static_cast<long>(day_starts[d]),
                          lines.begin() + static_cast<long>(day_starts[d + 1]));
            char header[64];
            std::snprintf(header, sizeof header, "----------  %s %02d Jul 91, FD 2.0", weekdays[d],
                          day);
            section[0] = header;
            if (day == 12) section.insert(section.begin() + 20, "----------  Xyz 99 Jul 91, FD 2.0");
            sections.push_back(Joined(section, 0, section.size()));
        }
    }
    return sections;
}

std::string Days(const std::vector<std::string>& sections, int from, int to) {
    std::string log;
    for (int day = from; day <= to; ++day) log += sections[static_cast<size_t>(day - 1)];
    return log;
}

// FROM and TO choose days 10 to 20 of the month: the report is that of a log holding just those
// days, title block and all; the lines of the other days are as if they were not there.
TEST(ChosenPeriod, MiddleDaysOfAMonthGiveTheReportOfThoseDaysAlone) {
    const std::vector<std::string> month = MonthOfSections();
    const Outputs alone = OutputsOf({{"FD.LOG", Days(month, 10, 20)}});
    ASSERT_EQ(alone.run.exit_status, 0) << alone.run.err;
    EXPECT_NE(alone.report[4].find("From Thu 10 Jul 91  0:00:05  to  Fri 20 Jul 91"),
              std::string::npos)
        << alone.report[4];

    const Texts period = {"FROM=1991-07-10", "TO=1991-07-20"};
    const Outputs chosen = OutputsOf({{"FD.LOG", Days(month, 1, 30)}}, period);
    EXPECT_EQ(chosen.run.exit_status, 0) << chosen.run.err;
    EXPECT_EQ(chosen.report, alone.report);
    EXPECT_TRUE(chosen.data == alone.data);

    // The same period over the month cut into three logs, day 15 cut between two of them.
    const std::string day15 = month[14];
    const size_t half = day15.find("\r\n", day15.size() / 2) + 2;
    const Outputs parts = OutputsOf({{"FD1.LOG", Days(month, 1, 14) + day15.substr(0, half)},
                                     {"FD2.LOG", day15.substr(half) + Days(month, 16, 22)},
                                     {"FD3.LOG", Days(month, 23, 30)}},
                                    period);
    EXPECT_EQ(parts.run.exit_status, 0) << parts.run.err;
    ASSERT_EQ(parts.report.size(), alone.report.size());
    for (size_t i = 2; i < alone.report.size(); ++i) EXPECT_EQ(parts.report[i], alone.report[i]);
}

// Nothing of the logs lies in the period: the run ends before it writes anything, even with the
// work files to be kept, and the last report and data file stay as they were.
TEST(ChosenPeriod, NothingInThePeriodEndsTheRunBeforeItWrites) {
    const std::vector<std::string> month = MonthOfSections();
    const struct {
        Texts arguments;
        Texts logs;
        std::string line;
    } cases[] = {
        {{"FROM=2026-12-12", "TO=2026-12-12", "-KTF"}, {"FD.LOG"},
         "Nothing in FD.LOG from 2026-12-12 to 2026-12-12"},
        {{"TO=1990-01-01", "-KTF", "LOG=FD1.LOG", "FD2.LOG"}, {"FD1.LOG", "FD2.LOG"},
         "Nothing in FD1.LOG +1 from the start to 1990-01-01"},
        {{"FROM=1991-08-01"}, {"FD.LOG"}, "Nothing in FD.LOG from 1991-08-01 to the end"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        for (const std::string& log : c.logs) WriteFile(dir / log, Days(month, 1, 30));
        WriteFile(dir / "ZEBURpt.Txt", "the last report\r\n");
        WriteFile(dir / "ZEBURpt.Dat", "the last data\r\n");
        const Texts before = FileNames(dir.path());
        Texts arguments = c.arguments;
        arguments.push_back("-D");
        const ProcessResult run = RunProcess(ZEBU_BINARY, arguments, dir.path());
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, "zebu: Input past end of file\nzebu: " + c.line + "\n");
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(FileNames(dir.path()), before);
        EXPECT_EQ(ReadFile(dir / "ZEBURpt.Txt"), "the last report\r\n");
        EXPECT_EQ(ReadFile(dir / "ZEBURpt.Dat"), "the last data\r\n");
    }
}

// A log in which no line has the mailer's shape is refused when the scan ends: the last report
// stays and the work files go.
TEST(NoMailerLog, IsRefusedAndTheLastReportStays) {
    const struct {
        Texts logs;
        std::string bytes;
        std::string line;
    } cases[] = {
        {{"FD.LOG"}, "", "FD.LOG holds no line of a mailer log"},
        {{"FD.LOG"}, std::string("\x7F" "ELF\x02\x01\x01\0\0\0\r\n\x03\0>\0", 16),
         "FD.LOG holds no line of a mailer log"},
        {{"FD.LOG", "fd.log"}, "Mail transfer completed\r\n-- no time --\r\n",
         "FD.LOG +1 holds no line of a mailer log"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "FD.LOG", c.bytes);
        WriteFile(dir / "ZEBURpt.Txt", "the last report\r\n");
        const Texts before = FileNames(dir.path());
        const ProcessResult run = RunProcess(ZEBU_BINARY, c.logs, dir.path());
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(run.err, "zebu: Input past end of file\nzebu: " + c.line + "\n");
        EXPECT_EQ(FileNames(dir.path()), before);
        EXPECT_EQ(ReadFile(dir / "ZEBURpt.Txt"), "the last report\r\n");
    }
}

}  // namespace
}  // namespace zebu::testing
