#include "input/log_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "input/input_test_support.h"

namespace zebu {
namespace {

using Lines = std::vector<std::string>;

Lines ReadAllLines(LogReader& reader) {
    Lines lines;
    while (!reader.Exhausted()) lines.emplace_back(ReadLogLine(reader));
    return lines;
}

Lines ReadAllLines(const std::string& log) {
    LogReader reader;
    reader.OpenBytes(log);
    return ReadAllLines(reader);
}

// The block algorithm written out plainly: one block at a time in a string, no views, no read
// ahead. The reader must deliver exactly what it delivers.
Lines ReferenceLines(const std::string& log) {
    Lines lines;
    const int64_t file_length = static_cast<int64_t>(log.size());
    int64_t block_size = 4096, bytes_read = 0, read_position = 1, scan_position = 1;
    int64_t break_position = 0;
    std::string block(4096, '\0');
    auto find_pair = [&](int64_t from) -> int64_t {
        if (from - 1 > static_cast<int64_t>(block.size())) return 0;
        size_t at = block.find("\r\n", static_cast<size_t>(from - 1));
        return at == std::string::npos ? 0 : static_cast<int64_t>(at) + 1;
    };
    for (bool exhausted = false; !exhausted;) {
        std::string line;
        break_position = find_pair(scan_position);
        if (break_position != 0) {
            line = block.substr(scan_position - 1, break_position - scan_position);
        } else {
            // The first call carries nothing; a block that begins with NUL drops its unfinished
            // line unless that line turns out longer than a block.
            std::string carried;
            bool droppable = !block.empty() && block[0] == '\0';
            if (bytes_read > 0 && scan_position <= block_size) {
                carried = block.substr(scan_position - 1);
            }
            for (;;) {
                if (block_size + read_position > file_length) {
                    block_size = file_length - read_position + 1;
                }
                block = log.substr(read_position - 1, block_size);
                bytes_read += block_size;
                read_position += block_size;
                if (bytes_read == file_length &&
                    !(block.size() >= 2 && block.substr(block.size() - 2) == "\r\n")) {
                    block += "\r\n";
                    block_size += 2;
                }
                if (droppable && !carried.empty() && carried.back() == '\r') carried.clear();
                if (!carried.empty() && carried.back() == '\r') {
                    line = carried.substr(0, carried.size() - 1);
                    break_position = 0;
                    break;
                }
                break_position = find_pair(1);
                if (break_position != 0) {
                    if (droppable &&
                        static_cast<int64_t>(carried.size()) + break_position - 1 <= 4096)
                        carried.clear();
                    line = carried + block.substr(0, break_position - 1);
                    break;
                }
                droppable = false;
                carried += block;
            }
        }
        scan_position = break_position + 2;
        if (bytes_read == file_length && break_position == block_size - 1) exhausted = true;
        lines.push_back(line);
    }
    return lines;
}

std::string Repeat(char c, size_t n) {
    return std::string(n, c);
}

// A 5,034-byte line from byte 3,341 of the log with its keyword at the start and a NUL at byte
// 4,097, the first byte of the second block.
std::string LongLineOverANulBlockText() {
    std::string line = "+ 12:00:00  Mail transfer completed";
    line += Repeat('x', 5034 - line.size());
    line[4097 - 3341] = '\0';
    return line;
}
std::string LongLineOverANulBlock() {
    return Repeat('a', 3338) + "\r\n" + LongLineOverANulBlockText() + "\r\nnext\r\n";
}

struct ReaderCase {
    const char* name;
    std::string log;
    Lines lines;
};

TEST(LogReaderTest, BlockRules) {
    const ReaderCase cases[] = {
        {"empty log gives one empty line", "", {""}},
        {"last line without a line end", "a\r\nb", {"a", "b"}},
        {"last line with a line end", "a\r\nb\r\n", {"a", "b"}},
        {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"lone CR and LF stay in the line", "a\rb\nc\r\n", {"a\rb\nc"}},
        {"Ctrl-Z is an ordinary byte", "a\x1A\r\n\x1A", {"a\x1A", "\x1A"}},
        {"a CR at the very end", "abc\r", {"abc\r"}},
        {"exactly one block ending with CR LF", Repeat('x', 4094) + "\r\n", {Repeat('x', 4094)}},
        {"exactly one block without a line end", Repeat('x', 4096), {Repeat('x', 4096)}},
        {"CR LF cut between two blocks",
         Repeat('x', 4095) + "\r\ntail\r\n",
         {Repeat('x', 4095), "tail"}},
        {"CR LF cut at the very end of the log gives one more empty line",
         Repeat('x', 4095) + "\r\n",
         {Repeat('x', 4095), ""}},
        {"a lone CR ending a block drops the first byte of the next",
         Repeat('x', 4095) + "\rYtail\r\n",
         {Repeat('x', 4095), "tail"}},
        {"a block that begins with NUL drops its unfinished last line",
         std::string(1, '\0') + "z\r\n" + Repeat('u', 4092) + "rest\r\nlast",
         {std::string(1, '\0') + "z", "rest", "last"}},
        {"a line longer than a block is delivered whole",
         "a\r\n" + Repeat('L', 10000) + "\r\nb\r\n",
         {"a", Repeat('L', 10000), "b"}},
        {"a long line whose CR LF is cut between blocks",
         Repeat('L', 8191) + "\r\nb",
         {Repeat('L', 8191), "b"}},
        {"a long last line without a line end", Repeat('L', 9000), {Repeat('L', 9000)}},
        {"a long line keeps its start when a block inside it begins with NUL",
         LongLineOverANulBlock(),
         {Repeat('a', 3338), LongLineOverANulBlockText(), "next"}},
        {"a long line that begins in a block that begins with NUL is delivered whole",
         std::string(1, '\0') + "z\r\n" + Repeat('u', 3000) + Repeat('L', 5000) + "\r\nlast",
         {std::string(1, '\0') + "z", Repeat('u', 3000) + Repeat('L', 5000), "last"}},
    };
    for (const ReaderCase& c : cases) {
        EXPECT_EQ(ReadAllLines(c.log), c.lines) << c.name;
        EXPECT_EQ(ReferenceLines(c.log), c.lines) << "reference: " << c.name;
    }
}

TEST(LogReaderTest, StateAfterTheLastLine) {
    LogReader reader;
    std::string log = "one\r\ntwo\r\n";
    reader.OpenBytes(log);
    EXPECT_EQ(reader.ReaderState, 1);
    EXPECT_EQ(ReadLogLine(reader), "one");
    EXPECT_EQ(reader.ReaderState, 0);
    EXPECT_EQ(reader.BytesRead, 10);
    EXPECT_EQ(ReadLogLine(reader), "two");
    EXPECT_TRUE(reader.Exhausted());
}

// Random logs full of the bytes that matter (CR, LF, NUL), with lengths around block and read
// boundaries, read by the reader and by the plain version of the rules.
TEST(LogReaderTest, MatchesThePlainRulesOnRandomLogs) {
    std::mt19937 random(20240704);
    const char alphabet[] = {'a', 'b', '\r', '\n', '\0', ' ', '\r', '\n'};
    const size_t interesting_lengths[] = {0,     1,     2,     3,     4094,  4095,  4096,
                                          4097,  4098,  8191,  8192,  8193,  65535, 65536,
                                          65537, 65538, 69632, 69633, 131073};
    auto random_log = [&](size_t length, int density) {
        std::string log(length, 'x');
        std::uniform_int_distribution<int> pick(0, 99);
        for (char& c : log) {
            if (pick(random) < density) c = alphabet[static_cast<size_t>(pick(random)) % 8];
        }
        // Now and then put a CR at the end of a block or a NUL at its start.
        for (size_t edge = 4096; edge <= length; edge += 4096) {
            if (pick(random) < 20) log[edge - 1] = '\r';
            if (pick(random) < 10 && edge < length) log[edge] = '\0';
        }
        return log;
    };
    int compared = 0;
    for (size_t length : interesting_lengths) {
        for (int density : {0, 1, 5, 40}) {
            std::string log = random_log(length, density);
            ASSERT_EQ(ReadAllLines(log), ReferenceLines(log))
                << "length " << length << " density " << density;
            ++compared;
        }
    }
    std::uniform_int_distribution<size_t> any_length(0, 20000);
    for (int i = 0; i < 200; ++i) {
        std::string log = random_log(any_length(random), 1 + i % 30);
        ASSERT_EQ(ReadAllLines(log), ReferenceLines(log)) << "random log " << i;
        ++compared;
    }
    EXPECT_EQ(compared, 276);
}

// The lines of `log` read from a file, and from a pipe that hands it over in small pieces.
Lines FileLines(const std::string& log) {
    testing::WriteBytes("FD.LOG", log);
    LogBytes bytes = LogBytes::Open("FD.LOG", "FD.LOG", false);
    LogReader reader;
    reader.Attach(bytes);
    return ReadAllLines(reader);
}

Lines StreamLines(const std::string& log, size_t largest_piece) {
    testing::FedPipe pipe(log, largest_piece);
    LogBytes bytes = LogBytes::Open("-", pipe.Path(), false);
    LogReader reader;
    reader.Attach(bytes);
    return ReadAllLines(reader);
}

// A stream gives the lines a file gives, however its bytes arrive: the reader tells the last
// block by reading ahead, where a file's length would tell it.
TEST(LogReaderTest, AStreamGivesTheLinesOfAFile) {
    testing::InTempDir dir;
    std::string log;
    for (int i = 0; i < 5000; ++i) log += "+ 14:05:22  line number " + std::to_string(i) + "\r\n";
    log += Repeat('L', 70000) + "\r\nend";
    const Lines lines = FileLines(log);
    ASSERT_EQ(lines.size(), 5002u);
    EXPECT_EQ(lines[4999], "+ 14:05:22  line number 4999");
    EXPECT_EQ(lines[5000].size(), 70000u);
    EXPECT_EQ(lines[5001], "end");
    EXPECT_EQ(lines, ReadAllLines(log));
    EXPECT_EQ(StreamLines(log, 5000), lines);

    // The odd block rules fall the same way on a stream: a CR at a block's end, a NUL at a
    // block's start, a CR LF cut at the very end, an empty log.
    std::string odd = Repeat('x', 4095) + "\rYtail\r\n" + Repeat('u', 4093) + std::string(1, '\0') +
                      "z\r\n" + Repeat('v', 4091) + "\r";
    for (const std::string& shape :
         {odd, odd + "\n", std::string(), Repeat('x', 4095) + "\r\n", std::string("no end")}) {
        const Lines expected = ReferenceLines(shape);
        EXPECT_EQ(FileLines(shape), expected);
        for (size_t piece : {1, 7, 4097}) EXPECT_EQ(StreamLines(shape, piece), expected) << piece;
    }
}

// A line longer than 1 MiB keeps its first MiB; the rest is skipped and counted, and the line
// ends where its CR LF is, by every rule that ends a shorter one.
TEST(LogReaderTest, ALineLongerThanAMebibyteKeepsItsFirstMebibyte) {
    const size_t mib = kMaxLogLine;
    const std::string big = Repeat('L', 3 * mib);
    const std::string cases[] = {
        "a\r\n" + big + "\r\nb\r\n",
        big,                                            // the last line, without a line end
        Repeat('L', 4096 * 300 - 1) + "\r\nnext",      // CR LF cut between blocks past the cap
        Repeat('L', 4096 * 300 - 1) + "\rXnext\r\n",  // a lone CR at a block's end past it
        Repeat('L', mib) + "\r\n" + Repeat('M', mib + 1) + "\r\n",
        std::string(1, '\0') + "z\r\n" + big + "\r\n",  // begun in a block beginning with NUL
    };
    for (const std::string& log : cases) {
        Lines expected = ReferenceLines(log);
        int64_t skipped = 0;
        for (std::string& line : expected) {
            if (line.size() > mib) {
                skipped += static_cast<int64_t>(line.size() - mib);
                line.resize(mib);
            }
        }
        LogReader reader;
        reader.OpenBytes(log);
        EXPECT_EQ(ReadAllLines(reader), expected) << log.substr(0, 20);
        EXPECT_EQ(reader.SkippedBytes, skipped);
        EXPECT_LE(reader.Carried.capacity(), mib + 64);
    }
}

}  // namespace
}  // namespace zebu
