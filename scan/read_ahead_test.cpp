// The lines read ahead on a thread of their own are those of the logs, with their keywords, the
// figures of their transfer lines and the news of each log's start in the same place as when
// they are read one by one; a failure of the reading and a stop signal come back to the
// scanner's thread.
#include "scan/read_ahead.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input_test_support.h"
#include "scan/line_keywords.h"
#include "text/exit_cleanup.h"
#include "text/failure.h"
#include "text/test_support.h"

namespace zebu {
namespace {

using testing::Compressed;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Writes down the news of each log's start among the lines.
struct LogStarts final : InputObserver {
    std::vector<std::string>* transcript = nullptr;
    void BytesRead(const std::string&, int64_t) override {}
    void LogStarted(const std::string& name) override { transcript->push_back("log " + name); }
};

// The figures a transfer line comes with, which those of reading one by one must equal.
std::string FiguresText(const KeywordLine& line) {
    if (line.figures == nullptr) return "";
    const TransferLineFigures& f = *line.figures;
    std::string text = " | ";
    for (bool flag : {f.MailFile, f.HasSemicolon, f.HasBackslash})
        text += flag ? '1' : '0';
    for (int64_t value : {static_cast<int64_t>(f.FileText), static_cast<int64_t>(f.FirstComma),
                          static_cast<int64_t>(f.LastSemicolon), f.Bytes, f.Rate}) {
        text += ' ';
        text += std::to_string(value);
    }
    return text;
}

// Every line with its keywords and figures and the logs' starts in order; a failure ends the
// transcript with its number.
template <typename Lines>
std::vector<std::string> Transcript(Lines& lines, std::vector<std::string>& transcript) {
    try {
        while (!lines.Exhausted()) {
            const KeywordLine line = lines.Next();
            EXPECT_EQ(line.figures != nullptr, (line.keywords & kTransferKeywords) != 0);
            transcript.push_back(std::to_string(line.keywords) + " " + std::string(line.text) +
                                 FiguresText(line));
        }
    } catch (const Failure& failure) {
        transcript.push_back("failure " + std::to_string(failure.Number()));
    }
    return transcript;
}

// The same lines read one by one on this thread.
struct DirectLines {
    LogLines& lines;
    TransferLineFigures figures;
    bool Exhausted() { return lines.Exhausted(); }
    KeywordLine Next() { return KeywordLineOf(lines.Next(), figures); }
};

std::vector<std::string> ReadDirectly(const std::vector<std::string>& logs) {
    std::vector<std::string> transcript;
    LogStarts starts;
    starts.transcript = &transcript;
    LogLines lines(logs, {}, false, &starts);
    DirectLines direct{lines, {}};
    return Transcript(direct, transcript);
}

std::vector<std::string> ReadAhead(const std::vector<std::string>& logs,
                                   const ReadAheadLimits& limits) {
    std::vector<std::string> transcript;
    LogStarts starts;
    starts.transcript = &transcript;
    LogLines lines(logs, {}, false, &starts);
    ReadAheadLines ahead(lines, limits);
    return Transcript(ahead, transcript);
}

std::string ExampleLog() { return ReadBytes(ZEBU_EXAMPLE_LOG); }

TEST(ReadAheadLines, GivesTheLinesKeywordsAndLogStartsOfReadingOneByOne) {
    TempDir dir;
    const std::string example = ExampleLog();
    std::string long_lines = example;
    long_lines += std::string(300000, 'x') + " CONNECT 2400\r\n";  // longer than a batch
    WriteBytes(dir.File("one.log"), example);
    WriteBytes(dir.File("two.log"), long_lines);
    WriteBytes(dir.File("empty.log"), "");
    WriteBytes(dir.File("three.log.gz"), Compressed("gzip", example + example));
    const std::vector<std::string> logs = {dir.File("one.log"), dir.File("empty.log"),
                                           dir.File("two.log"), dir.File("three.log.gz")};
    const std::vector<std::string> expected = ReadDirectly(logs);
    ASSERT_GT(expected.size(), 100u);
    struct Case {
        const char* name;
        ReadAheadLimits limits;
    };
    const Case cases[] = {
        {"a line per batch, two batches", {.BatchBytes = 1 << 20, .BatchLines = 1, .Batches = 2}},
        {"a few bytes per batch", {.BatchBytes = 100, .BatchLines = 1000, .Batches = 3}},
        {"the program's own", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAhead(logs, c.limits), expected);
    }
}

TEST(ReadAheadLines, AFailureOfTheReadingComesAfterTheLinesBeforeIt) {
    TempDir dir;
    std::string log;
    while (log.size() < 400000) log += ExampleLog();
    std::string packed = Compressed("gzip", log);
    WriteBytes(dir.File("damaged.log.gz"), packed.substr(0, packed.size() / 2));
    const std::vector<std::string> logs = {dir.File("damaged.log.gz")};
    const std::vector<std::string> expected = ReadDirectly(logs);
    ASSERT_EQ(expected.back().rfind("failure ", 0), 0u);
    EXPECT_EQ(ReadAhead(logs, {.BatchBytes = 4096, .BatchLines = 100, .Batches = 2}), expected);
}

// A terminating signal is noticed by the reading thread at its next read; the scanner's thread
// gets the stop as the failure it then throws.
TEST(ReadAheadLines, AStopSignalEndsTheReading) {
    TempDir dir;
    std::string log;
    while (log.size() < 2000000) log += ExampleLog();
    WriteBytes(dir.File("long.log"), log);
    const int ended = EndOfChild([&] {
        InstallSignalHandling();
        int status = 3;  // the reading went to the end
        {
            LogLines lines({dir.File("long.log")}, {}, false);
            ReadAheadLines ahead(lines, {.BatchBytes = 4096, .BatchLines = 100, .Batches = 2});
            ahead.Next();
            ::raise(SIGTERM);
            try {
                while (!ahead.Exhausted()) ahead.Next();
            } catch (const Failure& failure) {
                status = failure.StopSignal() == SIGTERM ? 0 : 2;
            }
        }
        ::_exit(status);
    });
    EXPECT_EQ(ended, 0);
}

}  // namespace
}  // namespace zebu
