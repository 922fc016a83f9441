/*
 * Draws the opening banner and the help screen onto the console's screen model, and supplies the
 * extra help lines printed below that screen. ShowBanner clears the screen and writes three lines,
 * each centred through CentredColumn in colour 15 on 0, then restores 7 on 0 for whatever follows.
 * ShowHelp writes from the current cursor position, so it is meant to come straight after the
 * banner, with its first rule on row 4. HelpAdditions builds its list once and returns the same
 * vector by reference.
 */
#include "console/banner.h"

#include <string>

namespace zebu {

namespace {

// The test expects this to read back as "Zebutally - ZEBU Version 1.01e", so it follows
// kVersionText.
const std::string kTitle = std::string("Zebutally - ZEBU Version ") + kVersionText;
constexpr const char* kNoticeLines[] = {
    "FidoNet mailer log statistics for your BBS",
    "Free to use and share - run ZEBU -H for help",
};

// Used for the 79-character rules above and below the help text; the tests compare against the
// same byte.
constexpr char kRule = '\xC4';

}  // namespace

int CentredColumn(int length) {
    // 40 - L/2 with halves to the even integer: 2 * (80 - L) / 4 rounded half-even.
    int twice = 80 - length;  // twice the exact column
    int column = twice / 2;
    // Rounding examples: length 45 gives twice = 35 and column 17, which is odd, so the result
    // becomes 18; length 47 gives 33 and 16, which stays 16; length 1 gives 79 and 39, which
    // becomes 40.
    if (twice % 2 != 0 && column % 2 != 0) ++column;  // x.5: take the even neighbour
    return column;
}

void ShowBanner(Console& console) {
    Screen& screen = console.screen;
    screen.Clear();
    screen.SetColors(15, 0);
    // MoveCursor keeps the current row and WriteLine ends on the next one, so the three lines land
    // on rows 1 to 3.
    for (const std::string& line :
         {kTitle, std::string(kNoticeLines[0]), std::string(kNoticeLines[1])}) {
        screen.MoveCursor(screen.CursorRow(), CentredColumn(static_cast<int>(line.size())));
        screen.WriteLine(line);
    }
    screen.SetColors(7, 0);
}

void ShowHelp(Console& console) {
    Screen& screen = console.screen;
    // Seven spaces, the width of "Use:   ", so the body lines line up under the usage text.
    const std::string indent(7, ' ');
    screen.WriteLine(std::string(79, kRule));
    screen.SetColors(15, 0);
    screen.Write("Use:   ");
    screen.SetColors(7, 0);
    screen.WriteLine("ZEBU [<-switch>] [LOG=logfilename]");
    // Leaves row 6 blank between the usage line and the description.
    screen.EndLine();
    screen.WriteLine(indent + "All switches are optional as is the log filename and may be given");
    screen.WriteLine(indent +
                     "in any order.  If no Command Line parameters are given, ZEBU defaults");
    // The trailing spaces are part of the line; the test compares it without trimming.
    screen.WriteLine(indent +
                     "to creating ZEBURpt.Txt and uses the Front Door log (FD.LOG) in the    ");
    screen.WriteLine(indent + "default directory.");
    screen.SetColors(15, 0);
    screen.WriteLine("Switches:");
    screen.SetColors(7, 0);
    screen.WriteLine(indent + "= No swich will produce ZEBURpt.Txt and exit ZEBU.");
    for (const char* line : {
             " -D    = Make a data file ZEBURpt.Dat from Part I of the report.",
             " -H    = This brief help screen.",
             " -EXN  = -EXN,Zone:Node (ie -EXN,1:999,2:). Exclusions from ZEBURpt.*",
             " -KTF  = Don't delete created temp files (.$$$, .$$S).",
             " -L    = Produce ZEBURpt.Txt and list it to the screen.",
             " -LL   = List the last created ZEBURpt.Txt file to the screen.",
             " -NHA  = Don't use high ascii characters in ZEBURpt.Txt.",
             " -SN   = Configure ZEBU.EXE to display your System Name on the output report.",
             " -SUP  = -SUP,Filename(s) (ie -SUP,.REQ,.TIC). Exclusions from Pt ZEBURpt.*",
             " LOG=  = Log path\\log filename.  Optional if FD.LOG in default directory.",
         }) {
        screen.WriteLine(line);
    }
    screen.WriteLine(std::string(79, kRule));
}

// A function-local static, so the vector is built on the first call. The tests require every line
// to be at most 79 characters and the keywords to be named.
const std::vector<std::string>& HelpAdditions() {
    static const std::vector<std::string> lines = {
        " FROM= = First day to report: YYYY-MM-DD, today, yesterday or -N (N days ago).",
        " TO=   = Last day to report, in the same forms.",
        " HTML= = HTML=file: also write the statistics as a web page.",
        " JSON= = JSON=file: also write the statistics as JSON data.",
        " Logs  = LOG= may be repeated, and a plain name is a log: ZEBU FD1.LOG FD2.LOG.",
        "         They are read one after another as one log; - is standard input.",
        " --version = Show the version and the release of this Linux port.",
        std::string(79, kRule),
    };
    return lines;
}

}  // namespace zebu
