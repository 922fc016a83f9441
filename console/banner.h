// The three-line banner at the top of a cleared screen, and the help screen of -H.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "text/program_info.h"

namespace zebu {

// Clears the screen, writes the title and the two notice lines centred on rows 1 to 3, and
// leaves the cursor at row 4, column 1 with the colours at 7 on 0.
void ShowBanner(Console& console);

// Writes the help screen from the cursor on (after the banner).
void ShowHelp(Console& console);

// The lines that follow the help screen, in code page 437: the keywords, the plain log names and
// --version, which the help screen's own lines do not name. They are written below the screen as
// plain lines, so that a terminal scrolls them into view as it scrolls any long help.
const std::vector<std::string>& HelpAdditions();

// The column where a line of `length` characters starts when centred on column 40 (halves go to
// the even column).
int CentredColumn(int length);

}  // namespace zebu
