/*
 * Tests a progress display by driving it on a fresh Console and reading back the screen model's
 * characters, attributes, cursor and scrolling region, along with the plain text copy written to a
 * memory stream. Each test builds a ProgressDisplay for a log name, calls one or more of its
 * steps, and compares fixed rows and columns against the expected text.
 */
#include "console/progress.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace zebu {
namespace {

// For an all-blank row, find_last_not_of returns npos, and npos + 1 wraps to 0, so the result is
// an empty string.
std::string Trimmed(const Screen& s, int row) {
    std::string text = s.RowText(row);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(Progress, ScanningLineShowsTheFinalCount) {
    Console console;
    ProgressDisplay progress(console, "FD.LOG");
    for (int count = 1; count <= 3; ++count) progress.ShowLineCount(count);
    progress.ShowLineCount(3, true);
    // The twenty compared cells start at column 15 of row 12, and the test expects the cursor to
    // end on row 13.
    EXPECT_EQ(console.screen.Text(12, 15, 20), "Scanning FD.LOG : 3 ");
    EXPECT_EQ(console.screen.CursorRow(), 13);
}

TEST(Progress, LongLogNameWrapsAndTheNextUpdateStartsAgainOnRow12) {
    Console console;
    std::string name(70, 'L');
    ProgressDisplay progress(console, name);
    // The 13 name characters that do not fit land on columns 1 to 13 of row 13, so " : 7 " follows
    // from column 14.
    progress.ShowLineCount(7, true);
    // 57 characters of the name fit on row 12 after "Scanning " at column 15.
    EXPECT_EQ(console.screen.Text(13, 1, 18), std::string(13, 'L') + " : 7 ");
    progress.ShowLineCount(12345, true);
    EXPECT_EQ(console.screen.Text(12, 15, 9), "Scanning ");
    // The second update writes from row 12 again, so the number appears at column 14 of row 13
    // rather than after the first count.
    EXPECT_EQ(console.screen.Text(13, 14, 9), " : 12345 ");
}

TEST(Progress, SpinnerTurnsThroughItsFourFrames) {
    Console console;
    ProgressDisplay progress(console, "FD.LOG");
    const char* expected[] = {"Working    |", "Working    / ", "Working    - ", "Working    \\ ",
                              "Working    |"};
    for (const char* frame : expected) {
        progress.StepSpinner();
        // The first and last frames are 12 characters long, so frame[12] is the terminator and a
        // blank is appended. The other frames are 13 characters long and end in that blank, which
        // keeps every comparison at 13 cells.
        EXPECT_EQ(console.screen.Text(15, 15, 13), std::string(frame) + (frame[12] ? "" : " "))
            << frame;
    }
    // Five steps pass through the four frames and show the first frame again, so the step counter
    // reads 1.
    EXPECT_EQ(progress.SpinnerStep(), 1);
}

TEST(Progress, ReportNoticesClearRowsFourteenToTwentyThreeOnly) {
    Console console;
    // Rows 12 to 24 are filled first, so the checks below can tell cleared rows from kept ones.
    for (int row = 12; row <= 24; ++row) {
        console.screen.MoveCursor(row, 1);
        console.screen.Write("sort output");
    }
    ProgressDisplay progress(console, "FD.LOG");
    progress.ShowSorting();
    progress.BeginReportDisplay();
    EXPECT_EQ(Trimmed(console.screen, 13), "sort output   Sorting...");
    EXPECT_EQ(Trimmed(console.screen, 14), std::string(14, ' ') + "Creating output report.....");
    EXPECT_EQ(Trimmed(console.screen, 15), std::string(14, ' ') + "Working");
    EXPECT_EQ(Trimmed(console.screen, 16), "");
    EXPECT_EQ(Trimmed(console.screen, 24), "sort output");
    EXPECT_EQ(console.screen.ScrollTop(), 1);
    EXPECT_EQ(console.screen.ScrollBottom(), 25);
}

TEST(Progress, FinishedLineOnTheScreenAndAsPlainText) {
    Console console;
    char* text = nullptr;
    size_t size = 0;
    // The stream's buffer belongs to the test: fclose must come before text and size are read, and
    // free releases the buffer.
    console.plain_out = open_memstream(&text, &size);
    ProgressDisplay progress(console, "FD.LOG");
    progress.ShowFinished();
    std::fclose(console.plain_out);
    EXPECT_EQ(console.screen.Text(16, 15, 28), "Finished Output: ZEBURpt.Txt");
    // Column 32 follows the 17 characters of "Finished Output: ", so only the file name carries
    // attribute 0x0F, and the current attribute returns to 0x07.
    EXPECT_EQ(console.screen.At(16, 32).attribute, 0x0F);
    EXPECT_EQ(console.screen.At(16, 15).attribute, 0x07);
    EXPECT_EQ(console.screen.Attribute(), 0x07);
    EXPECT_EQ(std::string(text, size), "Finished Output: ZEBURpt.Txt\n");
    std::free(text);
}

}  // namespace
}  // namespace zebu
