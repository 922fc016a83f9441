#include "console/screen.h"

#include <gtest/gtest.h>

namespace zebu {
namespace {

std::string Trimmed(const Screen& s, int row) {
    std::string text = s.RowText(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(Screen, WritesInTheCurrentColoursAndWrapsAtTheRowEnd) {
    Screen s;
    s.SetColors(14, 4);
    s.MoveCursor(3, 78);
    s.Write("abcde");
    EXPECT_EQ(s.Text(3, 78, 3), "abc");
    EXPECT_EQ(Trimmed(s, 4), "de");
    EXPECT_EQ(s.At(4, 1).attribute, 0x4E);
    EXPECT_EQ(s.CursorRow(), 4);
    EXPECT_EQ(s.CursorColumn(), 3);
}

TEST(Screen, FullRowDoesNotLeaveAnEmptyRowBeforeTheLineEnd) {
    Screen s;
    s.MoveCursor(1, 1);
    s.WriteLine(std::string(80, 'x'));
    EXPECT_EQ(s.CursorRow(), 2);
    EXPECT_EQ(s.CursorColumn(), 1);
}

TEST(Screen, FreeFormatNumberThatDoesNotFitStartsOnTheNextRow) {
    Screen s;
    s.MoveCursor(12, 75);
    s.WriteNumber(" 12345 ");
    EXPECT_EQ(Trimmed(s, 12), "");
    EXPECT_EQ(Trimmed(s, 13), " 12345");
    s.MoveCursor(20, 74);
    s.WriteNumber(" 12345 ");  // exactly fits
    EXPECT_EQ(s.Text(20, 74, 7), " 12345 ");
}

TEST(Screen, ScrollingRegionScrollsOnlyItsRows) {
    Screen s;
    for (int row = 1; row <= 25; ++row) {
        s.MoveCursor(row, 1);
        s.Write(std::string(1, static_cast<char>('A' + row - 1)));
    }
    s.SetScrollRegion(14, 23);
    s.MoveCursor(23, 1);
    s.EndLine();
    EXPECT_EQ(s.RowText(13)[0], 'M');
    EXPECT_EQ(s.RowText(14)[0], 'O');  // row 15's text moved up
    EXPECT_EQ(s.RowText(22)[0], 'W');
    EXPECT_EQ(s.RowText(23)[0], ' ');
    EXPECT_EQ(s.RowText(24)[0], 'X');
    s.Clear();  // clears the region only
    EXPECT_EQ(s.RowText(13)[0], 'M');
    EXPECT_EQ(s.RowText(14)[0], ' ');
    EXPECT_EQ(s.RowText(24)[0], 'X');
    EXPECT_EQ(s.CursorRow(), 14);
    EXPECT_EQ(s.ClearCount(), 0);
    s.ResetScrollRegion();
    s.Clear();
    EXPECT_EQ(s.ClearCount(), 1);
    EXPECT_EQ(s.RowText(24)[0], ' ');
}

TEST(Screen, SaveAndRestoreARectangle) {
    Screen s;
    s.MoveCursor(1, 1);
    s.Write("hello");
    auto saved = s.SaveRect(1, 1, 25, 80);
    s.Clear();
    EXPECT_EQ(Trimmed(s, 1), "");
    s.RestoreRect(1, 1, 25, 80, saved);
    EXPECT_EQ(Trimmed(s, 1), "hello");
}

// The viewer gives the model the terminal's size: cells in both sizes stay, the rest is blank,
// the whole screen scrolls, and a mirror learns that it must draw everything again.
TEST(Screen, ResizeKeepsTheCommonCellsAndMovesTheRowEnd) {
    Screen s;
    s.MoveCursor(25, 80);
    s.Write("Z");
    s.MoveCursor(2, 1);
    s.Write("kept");
    s.SetScrollRegion(5, 10);
    const int clears = s.ClearCount();

    s.Resize(40, 100);
    EXPECT_EQ(s.Rows(), 40);
    EXPECT_EQ(s.Columns(), 100);
    EXPECT_EQ(s.ClearCount(), clears + 1);
    EXPECT_EQ(Trimmed(s, 2), "kept");
    EXPECT_EQ(s.At(25, 80).character, 'Z');
    EXPECT_EQ(s.At(40, 100).character, ' ');
    EXPECT_EQ(s.ScrollTop(), 1);
    EXPECT_EQ(s.ScrollBottom(), 40);
    s.MoveCursor(3, 98);
    s.Write("abcd");  // wraps at column 100 now
    EXPECT_EQ(s.Text(3, 98, 3), "abc");
    EXPECT_EQ(Trimmed(s, 4), "d");

    s.Resize(20, 60);  // the cursor and the bottom of the region stay on the screen
    EXPECT_EQ(s.RowText(2).size(), 60u);
    EXPECT_EQ(Trimmed(s, 2), "kept");
    EXPECT_EQ(s.CursorRow(), 4);
    s.MoveCursor(99, 99);
    EXPECT_EQ(s.CursorRow(), 20);
    EXPECT_EQ(s.CursorColumn(), 60);
    s.EndLine();  // at the bottom of the screen: scrolls
    EXPECT_EQ(Trimmed(s, 1), "kept");

    s.Resize(0, 5000);  // held to one row and the largest width
    EXPECT_EQ(s.Rows(), 1);
    EXPECT_EQ(s.Columns(), kLargestScreenColumns);
    s.Resize(kScreenRows, kScreenColumns);
    EXPECT_EQ(Trimmed(s, 1), "kept");
    EXPECT_EQ(s.RowText(2), std::string(kScreenColumns, ' '));
}

}  // namespace
}  // namespace zebu
