/*
 * Checks WriteFrame's output by writing a frame to a scratch file and reading its lines back: the
 * line count for each frame number, a width of 76 bytes in both styles, plain lines made only of
 * ASCII, and a few lines compared byte for byte.
 */
#include "report/frames.h"

#include <gtest/gtest.h>

#include "report/report_test_support.h"

namespace zebu {
namespace {

using report_test::Cp437;
using report_test::ReadBytes;
using report_test::ScratchDirectory;
using report_test::SplitCrLf;

// The inner block closes the writer and ends its scope before the file is read back, so ReadBytes
// sees everything written.
std::vector<std::string> FrameLinesOf(int number, BoxStyle style) {
    {
        TextWriter file("frame.txt");
        WriteFrame(number, file, style);
        file.Close();
    }
    return SplitCrLf(ReadBytes("frame.txt"));
}

TEST(Frames, EveryFrameHasItsLinesOf76ColumnsAndPlainIsAscii) {
    ScratchDirectory dir;
    // Indexed by frame number 0 to 10; 0 and 10 lie outside 1 to 9 and must write nothing.
    const int expected_lines[] = {0, 6, 1, 6, 1, 6, 1, 3, 3, 1, 0};
    for (int number = 0; number <= 10; ++number) {
        for (BoxStyle style : {BoxStyle::HighAscii, BoxStyle::Plain}) {
            std::vector<std::string> lines = FrameLinesOf(number, style);
            ASSERT_EQ(lines.size(), static_cast<size_t>(expected_lines[number])) << number;
            for (const std::string& line : lines) {
                // 76 bytes holds for high-ASCII lines too, because each glyph became one code page
                // 437 byte.
                EXPECT_EQ(line.size(), 76u) << number;
                if (style == BoxStyle::Plain) {
                    for (char c : line) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << line;
                }
            }
        }
    }
}

// A few lines byte for byte: the glyphs are code page 437 bytes, the plain lines mark their own
// junctions, and the closing line starts with the character the splitter looks for.
TEST(Frames, LinesAreWrittenExactly) {
    ScratchDirectory dir;
    struct Case {
        int number;
        BoxStyle style;
        size_t line;
        std::string text;
    } cases[] = {
        {1, BoxStyle::HighAscii, 2,
         "╞══════════════╤═══╧════════════════╤═══════════════════╧═════╤══════╤═════╡"},
        {1, BoxStyle::Plain, 2,
         "+==============+===+================+=========================+======+=====+"},
        {2, BoxStyle::HighAscii, 0,
         "╘══════════════════════════════════════════════════════════════════════════╛"},
        {2, BoxStyle::Plain, 0,
         ">==========================================================================+"},
        {5, BoxStyle::HighAscii, 4,
         "│    Number    │  Date   │   Time   │     Hrs │ Mins │ Secs   │            │"},
        {8, BoxStyle::Plain, 2,
         "+==========================+====================+==========================+"},
        {8, BoxStyle::HighAscii, 1,
         "│░░░░░░░░░░░░░░░░░░░░░░░░░░│ PART  V - SUMMARY  │░░░░░░░░░░░░░░░░░░░░░░░░░░│"},
    };
    for (const Case& c : cases) {
        // Cp437 turns the expected UTF-8 text into bytes the same way, and must leave the ASCII
        // plain cases unchanged for them to match.
        EXPECT_EQ(FrameLinesOf(c.number, c.style).at(c.line), Cp437(c.text)) << c.number;
    }
    // These compare raw bytes directly, so they do not depend on the Cp437 helper.
    EXPECT_EQ(FrameLinesOf(2, BoxStyle::HighAscii)[0][0], '\xD4');
    EXPECT_EQ(FrameLinesOf(1, BoxStyle::HighAscii)[1].substr(0, 2), "\xB3\xB0");
}

}  // namespace
}  // namespace zebu
