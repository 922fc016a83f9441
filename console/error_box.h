// The message table, the red error box, and the one way every failure is shown: the box with
// its message and the lines below it on the screen, or plain lines on standard error when there
// is no terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace zebu {

// The message for a failure number, or "Unknown error".
std::string ErrorText(int number);

// Clears the screen, shows the banner, "Darn.  I think we just blew it!" and the framed message,
// and leaves the colours at 7 on 0.
void ShowErrorBox(Console& console, std::string_view message);

// A line written below the error box at its place, in its colours.
struct BelowBoxLine {
    int row;
    int column;
    std::string text;
    int foreground = 7;
    int background = 0;
};

// The explanatory lines of a failure placed below the error box, from row 15, column 24, one
// after the other. On the screen the first line may run on over the next rows, every other line
// is cut to its row, and the lines stop at row 23, where the last one then tells how many were
// left out. Without a terminal every line is given whole, with control bytes shown as "?".
std::vector<BelowBoxLine> LinesBelowTheBox(const std::vector<std::string>& texts, bool on_terminal);

// Beeps once, shows the box for `number` and the lines below it; without a terminal the message
// (followed by ": " and `path` when the failure names a file) and the lines go to standard error
// as plain lines. A box is always drawn on the terminal's own screen, never on the alternate
// screen that the viewer uses, so it is still there when the program has ended. The colours are
// left as the last line set them (7 on 0 when there are none).
void ShowFailure(Console& console, int number, const std::vector<BelowBoxLine>& lines = {},
                 const std::string& path = {});

}  // namespace zebu
