#include "input/text_lines.h"

#include <gtest/gtest.h>

#include <random>

#include "input/input_test_support.h"
#include "text/line_reader.h"

namespace zebu {
namespace {

using Lines = std::vector<std::string>;

class Collected final : public TextLineSink {
  public:
    void TakeLine(std::string_view line) override { lines.emplace_back(line); }
    Lines lines;
};

// The lines of `logs`, each handed over in pieces of `piece` bytes.
Lines CutLines(const std::vector<std::string>& logs, size_t piece) {
    Collected sink;
    TextLineCutter cutter(sink);
    for (const std::string& log : logs) {
        for (size_t at = 0; at < log.size(); at += piece)
            cutter.Take(std::string_view(log).substr(at, piece));
        cutter.EndOfLog();
    }
    return sink.lines;
}

// The lines that the program's text reader, which reads its own work files under the same
// rules, gives for `log` as a file.
Lines ReaderLines(const std::string& log) {
    testing::InTempDir dir;
    testing::WriteBytes("text", log);
    LineReader reader(LineEnd::kText, 16);
    reader.Open("text");
    Lines lines;
    std::string_view line;
    while (reader.ReadLine(line)) lines.emplace_back(line);
    return lines;
}

TEST(TextLines, AreCutByTheTextRules) {
    const struct {
        const char* what;
        std::string log;
        Lines lines;
    } cases[] = {
        {"CR LF and a last line without one", "a\r\nb\r\nc", {"a", "b", "c"}},
        {"a CR alone ends a line; one LF after it goes with it", "a\rb\r\n\nc", {"a", "b", "\nc"}},
        {"a CR right after a lone LF stays", "a\n\rb\r\n", {"a\n\rb"}},
        {"NUL bytes are dropped", std::string("a\0b\r\n\0", 6), {"ab", ""}},
        {"Ctrl-Z ends the text", "a\r\nb\x1A" "c\r\nd\r\n", {"a", "b"}},
        {"Ctrl-Z at a line's start", "a\r\n\x1A" "b", {"a"}},
        {"nothing after the last line end", "a\r\n", {"a"}},
        {"empty lines", "\r\n\r\r\n", {"", "", ""}},
        {"an empty log", "", {}},
    };
    for (const auto& c : cases) {
        for (size_t piece : {1, 2, 3, 1000}) EXPECT_EQ(CutLines({c.log}, piece), c.lines) << c.what;
        EXPECT_EQ(ReaderLines(c.log), c.lines) << "reader: " << c.what;
    }
}

TEST(TextLines, MatchTheTextReaderOnRandomBytes) {
    std::mt19937 random(20240705);
    const char alphabet[] = {'a', '\r', '\n', '\0', '\x1A', ' '};
    std::uniform_int_distribution<int> pick(0, 99);
    for (int i = 0; i < 300; ++i) {
        std::string log(static_cast<size_t>(pick(random)), 'x');
        for (char& c : log) {
            if (pick(random) < 40) c = alphabet[static_cast<size_t>(pick(random)) % 6];
        }
        const Lines expected = ReaderLines(log);
        for (size_t piece : {1, 5, 64}) ASSERT_EQ(CutLines({log}, piece), expected) << i;
    }
}

// Each log is cut on its own: its last line ends with it, a CR at its end does not take the next
// log's first LF, and a Ctrl-Z ends that log only.
TEST(TextLines, EachLogOnItsOwn) {
    EXPECT_EQ(CutLines({"a\r\nlast", "next\r\n"}, 3), (Lines{"a", "last", "next"}));
    EXPECT_EQ(CutLines({"a\r", "\nb"}, 1), (Lines{"a", "\nb"}));
    EXPECT_EQ(CutLines({"a\x1A" "gone", "b\r\n", ""}, 2), (Lines{"a", "b"}));
}

TEST(TextLines, ALongLineKeepsItsFirstMebibyte) {
    const std::string log = std::string(kMaxTextLine + 10, 'L') + "\r\nnext";
    const Lines lines = CutLines({log}, 4096);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(kMaxTextLine, 'L'));
    EXPECT_EQ(lines[1], "next");
}

}  // namespace
}  // namespace zebu
