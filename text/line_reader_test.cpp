/*
 * Tests LineReader against fixed cases for each rule, against a plain byte-by-byte model on random
 * texts, on a file followed while it is written, on Offset, and on lines far longer than the
 * buffer. Every text is written to a file in a per-process temporary directory and read back
 * through buffers as small as one byte. That way lines, CR-LF pairs and Ctrl-Z land on buffer
 * ends.
 */
#include "text/line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace zebu {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Lines = std::vector<std::string>;

class LineReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes that run at once apart; TearDown removes the
        // directory.
        dir_ = fs::temp_directory_path() / ("zebu_lines_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Every line of `bytes` under `rule`, read through a buffer of `buffer_size` bytes.
    Lines ReadAll(const std::string& bytes, LineEnd rule, size_t buffer_size) {
        std::string path = (dir_ / "lines.txt").string();
        // The temporary stream is flushed and closed at the end of this statement, before the
        // reader opens the file.
        std::ofstream(path, std::ios::binary) << bytes;
        LineReader reader(rule, buffer_size);
        reader.Open(path);
        Lines lines;
        // Each view is copied before the next ReadLine can overwrite it.
        for (std::string_view line; reader.ReadLine(line);) lines.emplace_back(line);
        EXPECT_TRUE(reader.AtEnd());
        return lines;
    }

    fs::path dir_;
};

// The rules written out plainly, byte by byte over the whole text.
Lines ReferenceLines(std::string text, LineEnd rule) {
    Lines lines;
    size_t i = 0;
    // Ctrl-Z ends a kText reading, so the model drops it and everything after it. With no Ctrl-Z,
    // find gives npos and the whole text stays.
    if (rule == LineEnd::kText) text = text.substr(0, text.find('\x1A'));
    const size_t n = text.size();
    while (i < n) {
        std::string line;
        if (rule == LineEnd::kText) {
            bool after_lone_lf = false;
            while (i < n) {
                char c = text[i++];
                // This is the same choice as the reader's slow path: a CR after a lone LF is kept
                // in the line.
                if (c == '\r' && !after_lone_lf) {
                    if (i < n && text[i] == '\n') ++i;
                    break;
                }
                after_lone_lf = c == '\n';
                if (c != '\0') line += c;
            }
        } else {
            char end = rule == LineEnd::kLineFeed ? '\n' : '\r';
            size_t at = text.find(end, i);
            line = text.substr(i, at == std::string::npos ? n - i : at - i);
            i = at == std::string::npos ? n : at + 1;
            // Under the CR rule, one LF right after the CR belongs to it, so a, CR, LF, b gives
            // the lines a and b.
            if (rule == LineEnd::kCarriageReturn && i < n && text[i] == '\n') ++i;
        }
        lines.push_back(line);
    }
    return lines;
}

TEST_F(LineReaderTest, EachRuleEndsLinesItsOwnWay) {
    struct Case {
        std::string text;
        Lines text_lines, carriage_return_lines, line_feed_lines;
    } cases[] = {
        {"", {}, {}, {}},
        {"a\r\nb", {"a", "b"}, {"a", "b"}, {"a\r", "b"}},
        {"\r\n", {""}, {""}, {"\r"}},
        {"x\r", {"x"}, {"x"}, {"x\r"}},
        {"\r\r\n", {"", ""}, {"", ""}, {"\r\r"}},
        {"a\rb\nc\r\n", {"a", "b\nc"}, {"a", "b\nc"}, {"a\rb", "c\r"}},
        // a CR right after a lone LF stays in a text line
        {"a\n\rb\r\n", {"a\n\rb"}, {"a\n", "b"}, {"a", "\rb\r"}},
        {"a\0b\r\n"s, {"ab"}, {"a\0b"s}, {"a\0b\r"s}},
        {"a\r\n\x1A"
         "b\r\n",
         {"a"},
         {"a",
          "\x1A"
          "b"},
         {"a\r",
          "\x1A"
          "b\r"}},
        {"a\x1A\r\nb", {"a"}, {"a\x1A", "b"}, {"a\x1A\r", "b"}},
    };
    // Sizes 1, 2 and 3 split every line and every CR-LF pair across reads. The default size holds
    // each text whole and takes the view paths.
    for (const Case& c : cases) {
        for (size_t buffer_size :
             {size_t{1}, size_t{2}, size_t{3}, LineReader::kDefaultBufferSize}) {
            EXPECT_EQ(ReadAll(c.text, LineEnd::kText, buffer_size), c.text_lines)
                << testing::PrintToString(c.text) << " buffer " << buffer_size;
            EXPECT_EQ(ReadAll(c.text, LineEnd::kCarriageReturn, buffer_size),
                      c.carriage_return_lines)
                << testing::PrintToString(c.text) << " buffer " << buffer_size;
            EXPECT_EQ(ReadAll(c.text, LineEnd::kLineFeed, buffer_size), c.line_feed_lines)
                << testing::PrintToString(c.text) << " buffer " << buffer_size;
        }
    }
}

// Random texts full of the bytes that matter, read through buffers of every small size, give
// the lines of the plain rules.
TEST_F(LineReaderTest, MatchesThePlainRulesAcrossBufferEnds) {
    // A fixed seed makes every run read the same texts.
    std::mt19937 random(1991);
    // CR and LF each appear twice, so each is drawn one time in four and lines stay short.
    const char alphabet[] = {'a', 'b', '\r', '\n', '\0', '\x1A', '\r', '\n'};
    for (int round = 0; round < 40; ++round) {
        std::string text(std::uniform_int_distribution<size_t>(0, 120)(random), 'x');
        for (char& c : text) c = alphabet[random() % sizeof alphabet];
        // Every third round drops Ctrl-Z, so that kText reads whole texts and not only their
        // start.
        if (round % 3 == 0) text.erase(std::remove(text.begin(), text.end(), '\x1A'), text.end());
        for (LineEnd rule : {LineEnd::kText, LineEnd::kCarriageReturn, LineEnd::kLineFeed}) {
            Lines expected = ReferenceLines(text, rule);
            for (size_t buffer_size : {1, 3, 7}) {
                ASSERT_EQ(ReadAll(text, rule, buffer_size), expected)
                    << "round " << round << " rule " << static_cast<int>(rule) << " buffer "
                    << buffer_size;
            }
        }
    }
}

// A writer that adds the next piece of its text to the file each time the reader waits for more,
// and its last piece as it ends.
class PieceByPieceWriter final : public FileBeingWritten {
  public:
    PieceByPieceWriter(std::string path, std::vector<std::string> pieces)
        : path_(std::move(path)), pieces_(std::move(pieces)) {}
    // The piece written when this returns false is the last one; the reader's one more read after
    // false must still find it.
    bool WaitForMore() override {
        if (next_ < pieces_.size())
            std::ofstream(path_, std::ios::binary | std::ios::app) << pieces_[next_++];
        return next_ < pieces_.size();
    }

  private:
    std::string path_;
    std::vector<std::string> pieces_;
    size_t next_ = 0;
};

// A file read while it is written, cut anywhere (inside a line, between CR and LF), gives the
// lines of the whole file, the last piece written as the writer ends included.
TEST_F(LineReaderTest, AFileFollowedWhileWrittenGivesTheLinesOfTheWholeFile) {
    std::mt19937 random(2026);
    const std::string text = "1:1/1, 10 \r\n2:2/2, 20 \r\n\r\nthird line, 3 \r\nlast\r\n";
    std::string path = (dir_ / "copy.txt").string();
    for (int round = 0; round < 30; ++round) {
        std::vector<std::string> pieces;
        for (size_t at = 0; at < text.size();) {
            // Sizes start at 0 and so make empty pieces. Some waits then add nothing, and the
            // reader must read zero bytes again.
            size_t size = std::uniform_int_distribution<size_t>(0, 9)(random);
            pieces.push_back(text.substr(at, size));
            at += size;
        }
        // trunc clears the previous round's file, and the first piece is there before the reader
        // opens it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << pieces.front();
        pieces.erase(pieces.begin());
        PieceByPieceWriter writer(path, pieces);
        // Buffer sizes from 1 to 7 bytes cycle over the rounds.
        LineReader reader(LineEnd::kText, 1 + round % 7);
        reader.Open(path);
        reader.Follow(&writer);
        Lines lines;
        for (std::string_view line; reader.ReadLine(line);) lines.emplace_back(line);
        ASSERT_EQ(lines, (Lines{"1:1/1, 10 ", "2:2/2, 20 ", "", "third line, 3 ", "last"}))
            << "round " << round;
    }
}

TEST_F(LineReaderTest, OffsetIsWhereTheNextLineBegins) {
    std::string path = (dir_ / "report.txt").string();
    std::ofstream(path, std::ios::binary) << "ab\r\ncd\rlong line\r\n\r\nz";
    LineReader reader(LineEnd::kCarriageReturn, 4);
    reader.Open(path);
    std::vector<int64_t> offsets;
    std::string_view line;
    do {
        offsets.push_back(reader.Offset());
    } while (reader.ReadLine(line));
    // Traced: ab CR LF ends at 4, cd CR at 7, long line CR LF at 18, the empty line at 20, and z
    // at 21. The offset 21 is recorded once more before ReadLine reports no line.
    EXPECT_EQ(offsets, (std::vector<int64_t>{0, 4, 7, 18, 20, 21}));
}

TEST_F(LineReaderTest, ALineLongerThanTheBufferComesWhole) {
    // 200000 bytes is many times the 4096-byte buffer, so the line is gathered across about 49
    // reads.
    std::string long_line(200000, 'x');
    EXPECT_EQ(ReadAll(long_line + "\r\nnext\r\n", LineEnd::kText, 4096),
              (Lines{long_line, "next"}));
    EXPECT_EQ(ReadAll(long_line + "\nnext", LineEnd::kLineFeed, 4096), (Lines{long_line, "next"}));
}

}  // namespace
}  // namespace zebu
