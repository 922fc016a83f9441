/*
 * Checks the text helpers that pick fields out of log lines: the last match of a separator, column
 * ranges, numbers read from loose text, splitting on separator runs, backward matching from a
 * column, and the mail-file test on a line's last dot. Each test feeds fixed strings and compares
 * the results, sharing no state with the others.
 */
#include "scan/log_fields.h"

#include <gtest/gtest.h>

#include <limits>

namespace zebu {
namespace {

// The bounds at which NumberValue results are expected to stop when the text's value lies outside
// int64_t.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// LastPosition gives the 1-based start of the last match, 0 when there is none; in "a;b;c" the
// last ';' is the fourth character. TextAfterLast gives the whole text when the character is
// absent, and empty text when the character ends the text.
TEST(LogFieldsTest, LastPositionAndTextAfterLast) {
    EXPECT_EQ(LastPosition("a;b;c", ";"), 4u);
    EXPECT_EQ(LastPosition("abc", ";"), 0u);
    EXPECT_EQ(LastPosition("aaaa", "aa"), 3u);  // overlapping matches count
    EXPECT_EQ(TextAfterLast("a;b;c", ';'), "c");
    EXPECT_EQ(TextAfterLast("abc", ';'), "abc");
    EXPECT_EQ(TextAfterLast("abc;", ';'), "");
}

// Columns 3 to 10 form a 1-based inclusive range, so "+ 14:05:22" yields "14:05:22". A shorter
// text yields what it has, and one ending before column 3 yields nothing.
TEST(LogFieldsTest, ColumnsStopAtTheEndOfTheText) {
    EXPECT_EQ(Columns("+ 14:05:22  Calling", 3, 10), "14:05:22");
    EXPECT_EQ(Columns("+ 14:0", 3, 10), "14:0");
    EXPECT_EQ(Columns("+", 3, 10), "");
}

struct NumberCase {
    const char* text;
    int64_t value;
};

// Blanks, tabs and CR LF between digits are skipped, so "1\t2\r\n3" gives 123. Reading stops at
// the first other character. An exponent may be written with e or D, with spaces around it, so
// "1234 d5" gives 1234 × 10^5 = 123400000.
TEST(LogFieldsTest, NumberValue) {
    const NumberCase cases[] = {
        {"", 0},
        {"$5", 0},
        {"  45", 45},
        {"1 2", 12},
        {"1\t2\r\n3", 123},
        {"1200 cps", 1200},
        {" 12000 bytes, 1200 cps", 12000},
        {"12abc", 12},
        {"1.2.3", 1},
        {"+7", 7},
        {" - 4", -4},
        {"-", 0},
        {".", 0},
        {"2.5", 2},  // halves to the even neighbour
        {"3.5", 4},
        {"-2.5", -2},
        {"-3.5", -4},
        {"0.5", 0},
        {".51", 1},
        {"0.5000001", 1},
        {"2.4999999", 2},
        {"1.5e1", 15},
        {"1D2", 100},
        {"1 e 2", 100},
        {"25e-1", 2},
        {"12E", 12},  // an exponent needs digits
        {"12e+", 12},
        {"1234 dup", 1234},
        {"1234 d5", 123400000},
        {"000000000000000000000000000000000000000000000012", 12},
        {"0.00000000000000000000000000000000000000000000000000000006", 0},
        {"9223372036854775807", kMax},
        {"9223372036854775808", kMax},  // held to the 64-bit range
        {"-9223372036854775808", kMin},
        {"-9223372036854775809", kMin},
        {"99999999999999999999999999", kMax},
        {"-99999999999999999999999999", kMin},
        {"1e999999999999999999999", kMax},
        {"1e-999999999999999999999", 0},
        {"9999999999999999999.5", kMax},
        {"4503599627370497.5", 4503599627370498},  // past double precision, still exact
    };
    // The streamed text names the failing input, since all cases run inside one test.
    for (const NumberCase& c : cases) {
        EXPECT_EQ(NumberValue(c.text), c.value) << "text '" << c.text << "'";
    }
}

// NextPiece skips leading separators and takes text up to the next one. It then skips the
// following separators, so rest starts at the next piece. Once rest is empty, the piece is empty.
TEST(LogFieldsTest, NextPieceMergesSeparatorRuns) {
    std::string_view rest = ",,a,,b";
    std::string_view piece;
    NextPiece(rest, ",", piece);
    EXPECT_EQ(piece, "a");
    EXPECT_EQ(rest, "b");
    NextPiece(rest, ",", piece);
    EXPECT_EQ(piece, "b");
    EXPECT_EQ(rest, "");
    NextPiece(rest, ",", piece);
    EXPECT_EQ(piece, "");

    rest = ",,,";
    NextPiece(rest, ",", piece);
    EXPECT_EQ(piece, "");
    EXPECT_EQ(rest, "");

    rest = "a,,";  // trailing separators leave nothing
    NextPiece(rest, ",", piece);
    EXPECT_EQ(piece, "a");
    EXPECT_EQ(rest, "");
}

// Pieces are written from index 0, followed by one empty piece, and later elements are left alone.
// Here four words fill 0 to 3, index 4 becomes empty, and 5 to 9 keep "old".
TEST(LogFieldsTest, SplitIntoPiecesKeepsOlderElements) {
    std::array<std::string, 10> pieces;
    pieces.fill("old");
    SplitIntoPieces("Thu 04 Jul 91", " ", pieces);
    EXPECT_EQ(pieces[0], "Thu");
    EXPECT_EQ(pieces[1], "04");
    EXPECT_EQ(pieces[2], "Jul");
    EXPECT_EQ(pieces[3], "91");
    EXPECT_EQ(pieces[4], "");
    for (size_t i = 5; i < 10; ++i) EXPECT_EQ(pieces[i], "old");

    SplitIntoPieces("12:34", ":", pieces);
    EXPECT_EQ(pieces[0], "12");
    EXPECT_EQ(pieces[1], "34");
    EXPECT_EQ(pieces[2], "");
    EXPECT_EQ(pieces[3], "91");

    SplitIntoPieces("", ":", pieces);  // an empty text stores one empty piece
    EXPECT_EQ(pieces[0], "");
    EXPECT_EQ(pieces[1], "34");

    std::array<std::string, 2> two;
    SplitIntoPieces("a,b,c", ",", two);  // a full array ends the split
    EXPECT_EQ(two[0], "a");
    EXPECT_EQ(two[1], "b");
}

// The result is the 1-based column where the last match begins, counting only matches that end by
// the given column. A column of -1 or one past the end means the whole text, and no match gives 0.
// For "abcabc" with "b?", the match at 5 ends at 6, so a limit of 4 gives 2.
TEST(LogFieldsTest, BackwardMatch) {
    EXPECT_EQ(BackwardMatch(-1, "a.b.c", "."), 4u);
    EXPECT_EQ(BackwardMatch(3, "a.b.c", "."), 2u);   // must end at or before column 3
    EXPECT_EQ(BackwardMatch(99, "a.b.c", "."), 4u);  // beyond the text: the whole text
    EXPECT_EQ(BackwardMatch(1, "a.b.c", "."), 0u);
    EXPECT_EQ(BackwardMatch(0, "a.b.c", "."), 0u);
    EXPECT_EQ(BackwardMatch(-1, "abcabc", "b?"), 5u);
    EXPECT_EQ(BackwardMatch(4, "abcabc", "b?"), 2u);
    EXPECT_EQ(BackwardMatch(-1, "ab", "abc"), 0u);
    EXPECT_EQ(BackwardMatch(-1, "", "."), 0u);
}

// The verdict comes from the text after the line's last '.'. "MO" passes, but "M", an empty tail
// and lower-case "mo0" do not.
TEST(LogFieldsTest, IsMailFile) {
    struct Case {
        const char* line;
        bool mail;
    };
    const Case cases[] = {
        {"Sent C:\\OUT\\00FF0012.MO0; 4096, 1200", true},
        {"Rcvd C:\\IN\\0000FFF9.PKT; 2345, 1400", true},
        {"Sent C:\\OUT\\00FF0012.DU9; 1, 2", true},
        {"Sent C:\\OUT\\00FF0012.mo0; 4096, 1200", false},  // case matters
        {"Sent C:\\FILES\\NODEDIFF.A21; 12000, 1200", false},
        {"Sent C:\\OUT\\00FF0012.MO0; 4096, 1200.5", false},  // the last "." decides
        {"Sent ABC.", false},                                 // the line's last character
        {"Sent ABC.M", false},                                // one character after it
        {"Sent ABC.MO", true},
        {"no dot at all", false},
        {"", false},
        {".", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsMailFile(c.line), c.mail) << c.line;
}

}  // namespace
}  // namespace zebu
