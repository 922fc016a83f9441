/*
 * Checks the banner and help screens by reading the screen model back: the centring columns, which
 * rows hold text, the colour attribute of key cells, and where the cursor is left. A separate test
 * checks that the help additions name every keyword and fit within 79 columns.
 */
#include "console/banner.h"

#include <gtest/gtest.h>

namespace zebu {
namespace {

// Drops trailing spaces so a row compares by its visible text; a row of only spaces gives "".
std::string Trimmed(const Screen& s, int row) {
    std::string text = s.RowText(row);
    size_t last = text.find_last_not_of(' ');
    return last == std::string::npos ? "" : text.substr(0, last + 1);
}

TEST(Banner, CentresOnColumnFortyWithHalvesToTheEvenColumn) {
    struct Case {
        int length;
        int column;
    } cases[] = {{30, 25}, {51, 14}, {40, 20}, {45, 18}, {47, 16}, {1, 40}, {79, 0}};
    for (const auto& c : cases) EXPECT_EQ(CentredColumn(c.length), c.column) << c.length;
}

// Fills all 25 rows with '#' first, so any row the banner failed to clear would show up.
TEST(Banner, LeavesOnlyTheThreeLinesOnAFullScreen) {
    Console console;
    for (int row = 1; row <= 25; ++row) {
        console.screen.MoveCursor(row, 1);
        console.screen.Write(std::string(80, '#'));
    }
    ShowBanner(console);
    EXPECT_EQ(console.screen.Text(1, 25, 30), "Zebutally - ZEBU Version 1.01e");
    // 0x0F is colour 15 on background 0, as set by ShowBanner for the title.
    EXPECT_EQ(console.screen.At(1, 25).attribute, 0x0F);
    EXPECT_FALSE(Trimmed(console.screen, 2).empty());
    EXPECT_FALSE(Trimmed(console.screen, 3).empty());
    for (int row = 4; row <= 25; ++row) EXPECT_EQ(Trimmed(console.screen, row), "") << row;
    EXPECT_EQ(console.screen.CursorRow(), 4);
    EXPECT_EQ(console.screen.CursorColumn(), 1);
    EXPECT_EQ(console.screen.Attribute(), 0x07);
}

// After the banner the rows are: the rule on 4, usage on 5, a blank on 6, the description on 7 to
// 10, "Switches:" on 11, the switch list on 12 to 22, and the closing rule on 23, leaving the
// cursor on row 24.
TEST(Help, ReadsBackFromTheScreen) {
    Console console;
    ShowBanner(console);
    ShowHelp(console);
    const Screen& s = console.screen;
    const std::string rule(79, '\xC4');
    EXPECT_EQ(Trimmed(s, 4), rule);
    EXPECT_EQ(Trimmed(s, 5), "Use:   ZEBU [<-switch>] [LOG=logfilename]");
    EXPECT_EQ(s.At(5, 1).attribute, 0x0F);
    EXPECT_EQ(s.At(5, 8).attribute, 0x07);
    EXPECT_EQ(Trimmed(s, 6), "");
    // Compares the untrimmed row so the line's trailing spaces are checked too.
    EXPECT_EQ(s.RowText(9).substr(0, 78),
              "       to creating ZEBURpt.Txt and uses the Front Door log (FD.LOG) in the    ");
    EXPECT_EQ(Trimmed(s, 11), "Switches:");
    EXPECT_EQ(s.At(11, 1).attribute, 0x0F);
    EXPECT_EQ(Trimmed(s, 12), "       = No swich will produce ZEBURpt.Txt and exit ZEBU.");
    EXPECT_EQ(Trimmed(s, 13), " -D    = Make a data file ZEBURpt.Dat from Part I of the report.");
    EXPECT_EQ(Trimmed(s, 20),
              " -SN   = Configure ZEBU.EXE to display your System Name on the output report.");
    EXPECT_EQ(Trimmed(s, 22),
              " LOG=  = Log path\\log filename.  Optional if FD.LOG in default directory.");
    EXPECT_EQ(Trimmed(s, 23), rule);
    EXPECT_EQ(s.CursorRow(), 24);
    EXPECT_EQ(s.CursorColumn(), 1);
}

// The lines below the help screen name every keyword and --version, and none wraps on an
// 80-column terminal.
TEST(Help, AdditionsNameTheKeywordsAndFitTheWidth) {
    // Joins all the lines so a phrase is found whichever line holds it.
    std::string all;
    for (const std::string& line : HelpAdditions()) {
        EXPECT_LE(line.size(), 79u) << line;
        all += line + "\n";
    }
    for (const char* named : {" FROM= = ", " TO=   = ", " HTML= = ", " JSON= = ",
                              "LOG= may be repeated", " - is standard input", " --version = "}) {
        EXPECT_NE(all.find(named), std::string::npos) << named;
    }
}

}  // namespace
}  // namespace zebu
