// The three-line banner at the top of a cleared screen, and the help screen of -H.
#pragma once

#include "console/console.h"
#include "text/program_info.h"

namespace zebu {

// Clears the screen, writes the title and the two notice lines centred on rows 1 to 3, and
// leaves the cursor at row 4, column 1 with the colours at 7 on 0.
void ShowBanner(Console& console);

// Writes the help screen from the cursor on (after the banner).
void ShowHelp(Console& console);

// The column where a line of `length` characters starts when centred on column 40 (halves go to
// the even column).
int CentredColumn(int length);

}  // namespace zebu
