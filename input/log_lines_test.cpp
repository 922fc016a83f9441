#include "input/log_lines.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "input/input_test_support.h"
#include "input/log_name.h"
#include "text/failure.h"

namespace zebu {
namespace {

using Lines = std::vector<std::string>;

// The lines the block reader gives for each log on its own, one log after the other.
Lines ReaderLines(const std::vector<std::string>& logs) {
    Lines lines;
    for (const std::string& log : logs) {
        LogReader reader;
        reader.OpenBytes(log);
        while (!reader.Exhausted()) lines.emplace_back(ReadLogLine(reader));
    }
    return lines;
}

Lines ScannerLines(LogLines& lines) {
    Lines all;
    while (!lines.Exhausted()) all.emplace_back(lines.Next());
    return all;
}

std::vector<MemoryLog> InMemory(const std::vector<std::string>& logs) {
    std::vector<MemoryLog> memory;
    for (size_t i = 0; i < logs.size(); ++i)
        memory.push_back({"FD" + std::to_string(i + 1) + ".LOG", logs[i]});
    return memory;
}

// What the pre-pass is given: every line with its `last`, until it has taken `wanted` lines.
class RecordedPrePass final : public PrePassLines {
  public:
    explicit RecordedPrePass(size_t wanted = SIZE_MAX) : wanted_(wanted) {}
    bool Take(std::string_view line, bool last) override {
        lines.emplace_back(line);
        lasts.push_back(last);
        return lines.size() >= wanted_;
    }
    Lines lines;
    std::vector<bool> lasts;

  private:
    size_t wanted_;
};

std::string Header(int day) {
    return "----------  Thu " + std::string(day < 10 ? "0" : "") + std::to_string(day) +
           " Jul 91, FrontDoor 2.02";
}

// A day of the mailer: its header and `lines` event lines.
std::string Day(int day, int lines = 3) {
    std::string text = Header(day) + "\r\n";
    for (int i = 0; i < lines; ++i)
        text += "+ 1" + std::to_string(i % 10) + ":00:00  day " + std::to_string(day) + " event " +
                std::to_string(i) + "\r\n";
    return text;
}

TEST(LogLines, SeveralLogsAreReadOneAfterTheOtherEachByItsOwnRules) {
    // Each log's last line ends with it, an empty log gives its one empty line, a NUL at a log's
    // first byte is that log's own.
    const std::vector<std::string> logs = {
        Day(4) + "+ 23:59:00  Calling 2:280/5, no line end", "",
        std::string(1, '\0') + "z\r\n" + Day(5), std::string(4095, 'x') + "\r\n"};
    LogLines lines(InMemory(logs));
    const Lines all = ScannerLines(lines);
    EXPECT_EQ(all, ReaderLines(logs));
    EXPECT_EQ(all[4], "+ 23:59:00  Calling 2:280/5, no line end");
    EXPECT_EQ(all[5], "");
    EXPECT_TRUE(lines.SawMailerLine());
}

// The pre-pass reads the logs' text lines in the same order, each log on its own (a Ctrl-Z ends
// that log only), and hears of the last line of the last log as such.
TEST(LogLines, ThePrePassReadsTheLogsInOrder) {
    const std::vector<std::string> logs = {"a\r\nb\x1A" "gone\r\n", "", "c\r\nd"};
    LogLines lines(InMemory(logs));
    RecordedPrePass pre_pass;
    lines.RunPrePass(pre_pass);
    EXPECT_EQ(pre_pass.lines, (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(pre_pass.lasts, (std::vector<bool>{false, false, false, true}));
    // Everything the scanner's reader cut meanwhile was kept for the scan.
    EXPECT_EQ(ScannerLines(lines), ReaderLines(logs));
}

// A log whose header is at its start: the pre-pass stops after a few lines and the scanner goes
// on from where its reader stands, with nothing copied, however the log arrives.
TEST(LogLines, ThePrePassStopsEarlyAndTheScanGoesOnFromTheSameReading) {
    testing::InTempDir dir;
    std::string log;
    for (int day = 1; day <= 28; ++day) log += Day(day, 2000);
    testing::WriteBytes("FD.LOG", log);
    for (bool stream : {false, true}) {
        testing::FedPipe pipe(log, 3000);
        const std::string name = stream ? pipe.Path() : "FD.LOG";
        LogLines lines({name}, Period{}, false);
        RecordedPrePass pre_pass(2);
        lines.RunPrePass(pre_pass);
        EXPECT_EQ(pre_pass.lines, (Lines{Header(1), "+ 10:00:00  day 1 event 0"}));
        EXPECT_FALSE(lines.KeptLinesCopied());
        EXPECT_FALSE(lines.ReadsAgain());
        EXPECT_EQ(ScannerLines(lines), ReaderLines({log})) << stream;
    }
}

// A first header far in: the lines before it are more than memory keeps. When every log is a
// file, the logs are read again from their start; with a stream among them the lines go to a copy
// (which has no name).
TEST(LogLines, AFirstHeaderFarInReadsFilesAgainAndCopiesAStream) {
    testing::InTempDir dir;
    std::string before;
    for (int i = 0; i < 150000; ++i)
        before += "+ 12:00:00  before any header " + std::to_string(i) + "\r\n";
    ASSERT_GT(before.size(), kKeptInMemory);
    const std::string days = Day(4) + Day(5);
    testing::WriteBytes("BEFORE.LOG", before);
    testing::WriteBytes("DAYS.LOG", days);
    testing::WriteBytes("FD.LOG", before + days);
    const struct {
        const char* what;
        std::vector<std::string> streamed;  // the logs piped in; the others are files
        std::vector<std::string> logs;
        bool reads_again;
    } cases[] = {
        {"a file", {}, {"FD.LOG"}, true},
        {"a stream", {"FD.LOG"}, {"FD.LOG"}, false},
        {"two files", {}, {"BEFORE.LOG", "DAYS.LOG"}, true},
        {"a file and a stream", {"DAYS.LOG"}, {"BEFORE.LOG", "DAYS.LOG"}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<testing::FedPipe>> pipes;
        std::vector<std::string> names, contents;
        for (const std::string& log : c.logs) {
            contents.push_back(testing::ReadBytes(log));
            names.push_back(log);
            if (std::find(c.streamed.begin(), c.streamed.end(), log) != c.streamed.end()) {
                pipes.push_back(std::make_unique<testing::FedPipe>(contents.back(), 70000));
                names.back() = pipes.back()->Path();
            }
        }
        LogLines lines(names, Period{}, false);
        RecordedPrePass pre_pass;
        lines.RunPrePass(pre_pass);
        EXPECT_EQ(lines.ReadsAgain(), c.reads_again) << c.what;
        EXPECT_EQ(lines.KeptLinesCopied(), !c.reads_again) << c.what;
        EXPECT_EQ(testing::FilesIn("."), (Lines{"BEFORE.LOG", "DAYS.LOG", "FD.LOG"})) << c.what;
        EXPECT_TRUE(ScannerLines(lines) == ReaderLines(contents)) << c.what;
    }
}

TEST(LogLines, AChosenPeriodReadsItsSectionsOnly) {
    // Day 4 is cut between two logs; a header whose date cannot be read belongs to the section
    // before it; the lines before the first readable header belong to none.
    const std::string unreadable = "----------  Xyz 31 Feb 91, FrontDoor 2.02";
    const std::vector<std::string> logs = {
        "+ 09:00:00  before the first header\r\n" + Day(1) + Day(2) + unreadable + "\r\n" +
            "+ 11:00:00  still day 2\r\n" + Day(3) + Header(4) + "\r\n",
        "+ 12:00:00  day 4 in the second log\r\n" + Day(5) + Day(6)};
    const Period period{CivilDate{1991, 7, 2}, CivilDate{1991, 7, 4}};
    const std::vector<std::string> kept_logs = {
        Day(2) + unreadable + "\r\n" + "+ 11:00:00  still day 2\r\n" + Day(3) + Header(4) + "\r\n",
        "+ 12:00:00  day 4 in the second log\r\n"};

    LogLines lines(InMemory(logs), period);
    RecordedPrePass pre_pass;
    lines.RunPrePass(pre_pass);
    // The pre-pass's text lines: those of the period only.
    Lines expected_text = ReaderLines(kept_logs);
    EXPECT_EQ(pre_pass.lines, expected_text);
    EXPECT_TRUE(pre_pass.lasts.back());
    EXPECT_EQ(ScannerLines(lines), ReaderLines(kept_logs));
    // The same when the scan reads everything itself (a pre-pass that stops early).
    LogLines early(InMemory(logs), period);
    RecordedPrePass two_lines(2);
    early.RunPrePass(two_lines);
    EXPECT_EQ(two_lines.lines, Lines(expected_text.begin(), expected_text.begin() + 2));
    EXPECT_EQ(ScannerLines(early), ReaderLines(kept_logs));

    // Open ends.
    LogLines from_day_5(InMemory(logs), Period{CivilDate{1991, 7, 5}, std::nullopt});
    EXPECT_EQ(ScannerLines(from_day_5), ReaderLines({Day(5) + Day(6)}));
    LogLines to_day_1(InMemory(logs), Period{std::nullopt, CivilDate{1991, 7, 1}});
    EXPECT_EQ(ScannerLines(to_day_1), ReaderLines({Day(1)}));
}

TEST(LogLines, NothingInThePeriodIsKnownBeforeTheScan) {
    testing::InTempDir dir;
    std::string log;
    for (int day = 1; day <= 9; ++day) log += Day(day, 20000);
    testing::FedPipe pipe(log, 65536);
    LogLines lines({pipe.Path()}, Period{CivilDate{2026, 12, 12}, CivilDate{2026, 12, 12}}, false);
    RecordedPrePass pre_pass;
    lines.RunPrePass(pre_pass);
    EXPECT_EQ(pre_pass.lines, Lines{});
    EXPECT_TRUE(lines.Exhausted());
    EXPECT_FALSE(lines.KeptLinesCopied());
}

// Far into a stream, the period's first header: the lines before it are passed over in step by
// both readers and never kept.
TEST(LogLines, APeriodFarIntoAStreamKeepsNothingBeforeIt) {
    testing::InTempDir dir;
    std::string log;
    for (int day = 1; day <= 20; ++day) log += Day(day, 20000);
    ASSERT_GT(log.size(), 2 * kKeptInMemory);
    testing::FedPipe pipe(log, 65536);
    LogLines lines({pipe.Path()}, Period{CivilDate{1991, 7, 19}, CivilDate{1991, 7, 19}}, false);
    RecordedPrePass pre_pass(2);
    lines.RunPrePass(pre_pass);
    EXPECT_EQ(pre_pass.lines, (Lines{Header(19), "+ 10:00:00  day 19 event 0"}));
    EXPECT_FALSE(lines.KeptLinesCopied());
    EXPECT_FALSE(lines.ReadsAgain());
    EXPECT_TRUE(ScannerLines(lines) == ReaderLines({Day(19, 20000)}));
}

class RecordedObserver final : public InputObserver {
  public:
    void BytesRead(const std::string& name, int64_t bytes) override {
        if (!reads.empty() && reads.back().first == name) {
            EXPECT_GE(bytes, reads.back().second);
        }
        reads.emplace_back(name, bytes);
    }
    void LogStarted(const std::string& name) override { started.push_back(name); }
    std::vector<std::pair<std::string, int64_t>> reads;
    Lines started;
};

// The scan's lines tell which log they come from as they pass from one to the next, and the
// lines of no log have the mailer's shape in a file that is no log.
TEST(LogLines, TellsTheLogBeingReadAndWhetherItIsAMailerLog) {
    testing::InTempDir dir;
    testing::WriteBytes("FD1.LOG", Day(1));
    testing::WriteBytes("FD2.LOG", std::string(100000, 'x'));
    RecordedObserver observer;
    LogLines lines({"FD1.LOG", "fd2.log", "FD1.LOG"}, Period{}, false, &observer);
    RecordedPrePass pre_pass;
    lines.RunPrePass(pre_pass);
    ScannerLines(lines);
    EXPECT_EQ(observer.started, (Lines{"FD1.LOG", "fd2.log", "FD1.LOG"}));
    ASSERT_FALSE(observer.reads.empty());
    EXPECT_EQ(observer.reads.back().first, "FD1.LOG");

    testing::WriteBytes("junk", std::string(5000, '\x7F') + "\r\n+ 1:00:00  x\r\n");
    LogLines junk({"junk", "FD2.LOG"}, Period{}, false);
    ScannerLines(junk);
    EXPECT_FALSE(junk.SawMailerLine());
}

// Every log is located before any is opened or read: the first missing one fails.
TEST(LogLines, TheFirstMissingLogFailsBeforeAnyIsRead) {
    testing::InTempDir dir;
    testing::WriteBytes("FD1.LOG", Day(1));
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);  // opening it would wait for a writer
    try {
        LogLines lines({"FD1.LOG", "fifo", "FD2.LOG", "FD3.LOG"}, Period{}, false);
        ADD_FAILURE() << "opened";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Lines(), Lines{"Unable to locate file FD2.LOG"});
    }
}

}  // namespace
}  // namespace zebu
