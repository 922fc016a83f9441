#include "text/text_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "text/failure.h"
#include "text/file_faults.h"
#include "text/test_support.h"

namespace zebu {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

class TextFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zebu_text_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    std::string WriteRaw(const std::string& bytes) {
        std::string path = PathOf("in.txt");
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string ReadRaw(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir_;
};

TEST_F(TextFileTest, WriterTracksColumnsAndTabs) {
    std::string path = PathOf("out.txt");
    {
        TextWriter out(path);
        out.Write("abc");
        EXPECT_EQ(out.Column(), 4);
        out.Write("\x01\n");  // control bytes other than CR leave the column alone
        EXPECT_EQ(out.Column(), 4);
        out.TabToColumn(4);  // already there: nothing
        out.TabToColumn(6);
        out.Write("x");
        out.TabToColumn(3);  // past it: new line, then blanks
        out.Write("y\xB3");  // a box character counts as one column
        EXPECT_EQ(out.Column(), 5);
        out.WriteBlanks(-3);
        out.WriteBlanks(2);
        out.EndLine();
        out.Close();
    }
    EXPECT_EQ(ReadRaw(path), "abc\x01\n  x\r\n  y\xB3  \r\n");
}

TEST_F(TextFileTest, WriterReportsAFullDiskAndAMissingDirectory) {
    EXPECT_EQ(FailureNumberOf([&] {
                  TextWriter out(PathOf("full.txt"));
                  FaultPlan plan;
                  plan.FailWrites("full.txt", 1, ENOSPC);
                  ScopedFileFaults faults(plan);
                  out.WriteLine("xyz");
                  out.Close();
              }),
              61);
    EXPECT_EQ(FailureNumberOf([&] { TextWriter out(PathOf("no/such/dir.txt")); }), 76);
    EXPECT_EQ(FailureNumberOf([&] { TextReader in(PathOf("missing.txt")); }), 53);
}

TEST_F(TextFileTest, ReadsItemsOfAWorkRecord) {
    TextReader in(WriteRaw("9:999/1        , 1 , 0 \r\nNAME.EXT  ,5\r\n\"a, b\"  ,-7\r\n"));
    EXPECT_EQ(in.ReadTextItem(), "9:999/1        ");
    EXPECT_EQ(in.ReadIntegerItem(NumberKind::Int16), 1);
    EXPECT_EQ(in.ReadIntegerItem(NumberKind::Int16), 0);
    EXPECT_EQ(in.ReadTextItem(), "NAME.EXT  ");
    EXPECT_EQ(in.ReadIntegerItem(), 5);
    EXPECT_EQ(in.ReadTextItem(), "a, b");
    EXPECT_EQ(in.ReadIntegerItem(), -7);
    EXPECT_TRUE(in.AtEndOfFile());
    EXPECT_EQ(FailureNumberOf([&] { in.ReadTextItem(); }), 62);
}

TEST_F(TextFileTest, TextItemsDropNulAndInnerLineFeeds) {
    TextReader in(WriteRaw("a\0b\nc\n\rd,e"s));
    EXPECT_EQ(in.ReadTextItem(), "abcd");
    EXPECT_EQ(in.ReadTextItem(), "e");
}

// Items read the same wherever the end of the reader's 64 KiB buffer falls among them: an item
// lying whole in the buffer is taken where it lies, one that crosses its end byte by byte.
TEST_F(TextFileTest, ItemsReadTheSameWhereverTheBufferEnds) {
    const std::string records = "ab ,\"q, x\" , 12 ,-3\r\nc\0d ,4 5\r\ne\nf\n\rg,7x\r\n"s;
    struct Item {
        bool number;
        std::string text;  // a number as its decimal text
    };
    const std::vector<Item> expected = {
        {false, "ab "}, {false, "q, x"}, {true, "12"},   {true, "-3"}, {false, "cd "},
        {true, "4"},    {true, "5"},     {false, "efg"}, {true, "7"},
    };
    constexpr size_t kBuffer = 64 * 1024;
    for (size_t before_end = 0; before_end <= records.size() + 1; ++before_end) {
        // A first line fills the buffer up to `before_end` bytes before its end.
        std::string filler(kBuffer - before_end - 2, 'x');
        TextReader in(WriteRaw(filler + "\r\n" + records));
        ASSERT_EQ(in.ReadTextLine(), filler);
        std::vector<Item> read;
        for (const Item& item : expected) {
            read.push_back({item.number, item.number ? std::to_string(in.ReadIntegerItem())
                                                     : in.ReadTextItem()});
        }
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(read[i].text, expected[i].text) << "item " << i << ", " << before_end;
        }
        EXPECT_TRUE(in.AtEndOfFile()) << before_end;
    }
}

// A numeric item in each of its shapes: a plain integer where it lies, and everything else by the
// rules (a point or an exponent, 19 digits, a sign alone, NUL and LF inside, a lone CR).
TEST_F(TextFileTest, NumericItemsInEveryShape) {
    struct Case {
        std::string text;
        std::vector<int64_t> values;
    } cases[] = {
        {"12,34\r\n", {12, 34}},
        {"  -7  ,+5\r\n", {-7, 5}},
        {"1 2,\r\n", {1, 2}},
        {"3.5,2.5\r\n", {4, 2}},
        {"123456789012345678,-123456789012345678\r\n", {123456789012345678, -123456789012345678}},
        {"1234567890123456789,\r\n", {1234567890123456789}},
        {"-,1e3\r\n", {0, 1000}},
        {"12\n3,\r\n", {12}},
        {"5\0"s + "6,7\r\n", {56, 7}},
        {"9\r7,\r\n", {9, 7}},
        {"8\r\n", {8}},
    };
    for (const Case& c : cases) {
        TextReader in(WriteRaw(c.text));
        std::vector<int64_t> read;
        for (size_t i = 0; i < c.values.size(); ++i) read.push_back(in.ReadIntegerItem());
        EXPECT_EQ(read, c.values) << c.text;
    }
}

TEST_F(TextFileTest, NumericItemsCheckTheirRange) {
    struct Case {
        const char* text;
        NumberKind kind;
        int64_t value;  // 0 with failure 6 expected when overflow is true
        bool overflow;
    } cases[] = {
        {"32767", NumberKind::Int16, 32767, false},
        {"32768", NumberKind::Int16, 0, true},
        {"-32768", NumberKind::Int16, -32768, false},
        {"2147483648", NumberKind::Int32, 0, true},
        {"2147483648", NumberKind::Int64, 2147483648, false},
        {"9223372036854775807", NumberKind::Int64, INT64_MAX, false},
        {"99999999999999999999", NumberKind::Int64, 0, true},
        {"", NumberKind::Int16, 0, false},
        {"+12", NumberKind::Int16, 12, false},
    };
    for (const auto& c : cases) {
        TextReader in(WriteRaw(std::string(c.text) + ",\r\n"));
        if (c.overflow) {
            EXPECT_EQ(FailureNumberOf([&] { in.ReadIntegerItem(c.kind); }), 6) << c.text;
        } else {
            EXPECT_EQ(in.ReadIntegerItem(c.kind), c.value) << c.text;
        }
    }
}

TEST_F(TextFileTest, ReadsLinesWithTheirEndRules) {
    TextReader in(WriteRaw("one\r\ntwo\n\rstill\r\nthree\0!\r\nlast"s));
    EXPECT_EQ(in.ReadTextLine(), "one");
    EXPECT_EQ(in.ReadTextLine(), "two\n\rstill");  // a lone LF, and a CR right after it, stay
    EXPECT_EQ(in.ReadTextLine(), "three!");        // NUL dropped
    EXPECT_EQ(in.ReadTextLine(), "last");          // no line end at the end of the file
    EXPECT_TRUE(in.AtEndOfFile());
    EXPECT_EQ(FailureNumberOf([&] { in.ReadTextLine(); }), 62);
}

TEST_F(TextFileTest, CtrlZEndsTheText) {
    TextReader in(WriteRaw("first\x1A\r\nhidden\r\n"));
    EXPECT_FALSE(in.AtEndOfFile());
    EXPECT_EQ(in.ReadTextLine(), "first");
    EXPECT_TRUE(in.AtEndOfFile());
}

TEST_F(TextFileTest, LinesLongerThanTheBufferComeWhole) {
    std::string long_line(200000, 'x');
    TextReader in(WriteRaw(long_line + "\r\nnext\r\n"));
    EXPECT_EQ(in.ReadTextLine(), long_line);
    EXPECT_EQ(in.ReadTextLine(), "next");
}

}  // namespace
}  // namespace zebu
