/*
 * Checks the error box through the screen that Console records: the message table, where the box
 * lands for messages of several lengths, its texts and attributes, ShowFailure writing both to the
 * screen and to plain standard error, and how LinesBelowTheBox places, cuts and counts its lines.
 * ReadBox finds the box on rows 9 and 11, so each geometry case states only its expected columns.
 */
#include "console/error_box.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace zebu {
namespace {

TEST(ErrorText, FindsTheRowOrSaysUnknown) {
    EXPECT_EQ(ErrorText(53), "File not found");
    EXPECT_EQ(ErrorText(4), "Out of DATA");
    EXPECT_EQ(ErrorText(69), "Communication-buffer overflow");
    EXPECT_EQ(ErrorText(74), "Rename accross disks");
    // Numbers with no row in the table, negative and large ones included, all get the same
    // fallback text.
    for (int missing : {1, 8, 12, 60, 65, 66, 77, 999, -1}) {
        EXPECT_EQ(ErrorText(missing), "Unknown error") << missing;
    }
}

// Where the box landed: its first column, last column, and the column of the message.
struct BoxGeometry {
    int left = 0;
    int right = 0;
    int text = 0;
};

// Takes the columns of the two end characters of the top edge on row 9, then the first non-blank
// column between them on row 11 as the message's start; a field stays 0 when nothing is found.
BoxGeometry ReadBox(const Screen& s) {
    BoxGeometry g;
    for (int c = 1; c <= 80; ++c) {
        if (s.At(9, c).character == 0xC9) g.left = c;
        if (s.At(9, c).character == 0xBB) g.right = c;
    }
    for (int c = g.left + 1; c < g.right; ++c) {
        if (s.At(11, c).character != ' ') {
            g.text = c;
            break;
        }
    }
    return g;
}

TEST(ErrorBox, GeometryFollowsTheMessageLength) {
    struct Case {
        std::string message;
        int left, right, text;
    } cases[] = {
        {"Unknown error", 32, 48, 34},   // 13 characters, odd
        {"Overflow", 34, 46, 36},        // 8: one blank added, n = 9
        {"File not found", 31, 49, 33},  // 14 -> 15
        {"Out", 34, 46, 39},             // padded on both sides to "   Out   "
        {std::string(80, 'x'), 1, 79, 3},
        {std::string(75, 'y'), 1, 79, 3},
    };
    // The cases fit a box centred on column 40: with an odd message width n the frame runs from 40
    // - (n+3)/2 to 40 + (n+3)/2 and the message starts two columns in, so 13 gives 32, 48 and 34.
    // Messages of 75 and 80 characters both end up at columns 1 and 79.
    for (const auto& c : cases) {
        Console console;
        ShowErrorBox(console, c.message);
        BoxGeometry g = ReadBox(console.screen);
        EXPECT_EQ(g.left, c.left) << c.message;
        EXPECT_EQ(g.right, c.right) << c.message;
        EXPECT_EQ(g.text, c.text) << c.message;
        EXPECT_EQ(console.screen.At(12, c.left).character, 0xC8);
        EXPECT_EQ(console.screen.At(12, c.right).character, 0xBC);
        EXPECT_EQ(console.screen.At(10, c.left).character, 0xBA);
    }
}

TEST(ErrorBox, DrawsItsTextsInTheirColours) {
    Console console;
    // The leading blanks are dropped and the trailing one kept, so the message is the 15
    // characters "File not found " and the frame starts at column 31, with one red blank at column
    // 32.
    ShowErrorBox(console, "  File not found ");
    const Screen& s = console.screen;
    EXPECT_EQ(s.Text(6, 10, 31), "Darn.  I think we just blew it!");
    EXPECT_EQ(s.At(6, 10).attribute, 0x0F);
    EXPECT_EQ(s.Text(10, 36, 9), "* ERROR *");
    EXPECT_EQ(s.At(10, 36).attribute, 0x4B);
    EXPECT_EQ(s.Text(11, 33, 15), "File not found ");
    EXPECT_EQ(s.At(11, 33).attribute, 0x4E);
    EXPECT_EQ(s.At(9, 31).attribute, 0x4C);
    EXPECT_EQ(s.At(11, 32).attribute, 0x4C);  // one blank of red beside the frame
    EXPECT_EQ(s.Text(1, 25, 30), "Zebutally - ZEBU Version 1.01e");
    EXPECT_EQ(s.Attribute(), 0x07);
}

TEST(ShowFailure, BeepsAndWritesTheLinesOrPlainText) {
    Console console;
    char* text = nullptr;
    size_t size = 0;
    // open_memstream gathers what is written to plain_err in memory; fclose flushes it so the text
    // can be compared.
    console.plain_err = open_memstream(&text, &size);
    ShowFailure(console, 53, {{15, 24, "Unable to locate file FD.LOG"}});
    std::fclose(console.plain_err);
    EXPECT_EQ(console.screen.Beeps(), 1);
    EXPECT_EQ(console.screen.Text(15, 24, 28), "Unable to locate file FD.LOG");
    // Each plain line carries the "zebu: " prefix; with no path given, nothing follows the
    // message.
    EXPECT_EQ(std::string(text, size), "zebu: File not found\nzebu: Unable to locate file FD.LOG\n");
    std::free(text);
}

TEST(BelowTheBox, WithoutTerminalEveryLineIsGivenWhole) {
    std::vector<std::string> texts = {"Unable to choose the log among the files of x.zip:"};
    for (int i = 0; i < 20; ++i) texts.push_back("  member" + std::to_string(i) + "\x1B[2J");
    std::vector<BelowBoxLine> lines = LinesBelowTheBox(texts, false);
    ASSERT_EQ(lines.size(), texts.size());
    EXPECT_EQ(lines[0].row, 15);
    EXPECT_EQ(lines[0].column, 24);
    // Only the ESC byte is replaced by "?"; the rest of the sequence stays as text.
    EXPECT_EQ(lines[20].text, "  member19?[2J");  // no raw control byte reaches the terminal
}

TEST(BelowTheBox, OnTheScreenTheLinesAreCutToFit) {
    std::vector<std::string> texts = {"Unable to locate file /" + std::string(100, 'p')};
    texts.push_back("  " + std::string(70, 'n'));
    texts.push_back("  caf\xC3\xA9.log");  // UTF-8 becomes code page 437
    for (int i = 0; i < 10; ++i) texts.push_back("  member" + std::to_string(i));
    // Trace: the first line has 123 characters from column 24, so 57 fit on row 15 and the rest on
    // row 16; the next six lines take rows 17 to 22, and row 23 sums up member4 to member9.
    std::vector<BelowBoxLine> lines = LinesBelowTheBox(texts, true);
    // The first line runs on over row 16; the others take one row each up to row 23.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].row, 15);
    EXPECT_EQ(lines[0].text, texts[0]);
    EXPECT_EQ(lines[1].row, 17);
    // Two blanks and 55 letters fill the 57 columns from 24 to 80; the other 15 letters are cut.
    EXPECT_EQ(lines[1].text, "  " + std::string(55, 'n'));  // columns 24 to 80
    EXPECT_EQ(lines[2].text, "  caf\x82.log");
    EXPECT_EQ(lines[5].text, "  member2");
    EXPECT_EQ(lines[6].row, 22);
    EXPECT_EQ(lines[7].row, 23);
    EXPECT_EQ(lines[7].text, "  ... and 6 more");

    // Lines that fit are all shown, the last one on row 23.
    std::vector<std::string> nine = {"first"};
    for (int i = 0; i < 8; ++i) nine.push_back("  m" + std::to_string(i));
    // Nine one-row lines take exactly rows 15 to 23, so no summary takes the last row.
    std::vector<BelowBoxLine> shown = LinesBelowTheBox(nine, true);
    ASSERT_EQ(shown.size(), 9u);
    EXPECT_EQ(shown[8].row, 23);
    EXPECT_EQ(shown[8].text, "  m7");
}

}  // namespace
}  // namespace zebu
