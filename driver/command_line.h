// The command line: plain log names, the keywords and their values as typed, where each switch is
// found, the -EXN and -SUP lists, the faults that refuse a run, and the DOS-style test for a
// file's presence.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/run_settings.h"

namespace zebu {

// What a run does after the command line is read.
enum class RunAction {
    ShowVersion,
    ConfigureSystemName,
    ShowHelp,
    ListLastReport,
    RefuseCommandLine,
    Analyse
};

struct CommandLineReading {
    RunAction action = RunAction::Analyse;
    std::string fault;  // with RefuseCommandLine: what is wrong, as the message says it
};

// The arguments joined with one blank between them, leading blanks removed, ending before the
// first CR; `upper_case` turns a-z into A-Z and leaves every other byte alone.
std::string CommandTailFromArguments(const std::vector<std::string>& arguments, bool upper_case);

// Reads the program's arguments into `settings` and tells what the run does.
//
// "--version" anywhere wins. A plain argument (one that does not begin with "-" and holds no
// "=", or a lone "-") names a log as a whole, blanks and all, and is never searched. The other
// arguments form the command tail, in which the keywords LOG=, FROM=, TO=, HTML= and JSON= are
// found in any letter case by one scan from the left, each value cut from the tail as typed up to
// the next blank; the switches are found anywhere in the tail outside those values, and are
// tested in the order -SN, -H, -LL. Only an analysis run has its command line checked, in this
// order: an argument that begins with "-" but holds no switch, a keyword other than LOG= given
// twice, the FROM= date, the TO= date, FROM later than TO. Relative dates count from `today`.
// The logs are those of LOG= and of the plain arguments, in the order they stand; FD.LOG when
// there is none.
CommandLineReading ReadCommandLine(const std::vector<std::string>& arguments,
                                   const CivilDate& today, RunSettings& settings);

// A date as FROM= and TO= take it: YYYY-MM-DD, "today", "yesterday" (in any letter case), or
// "-N", N whole days before `today`. Nothing for any other text or a day that does not exist.
std::optional<CivilDate> ParseDate(std::string_view text, const CivilDate& today);

// Today's date by the local clock.
CivilDate LocalToday();

// The next entry of a list text from the 1-based `position` up to a delimiter; afterwards the
// position names the character after the delimiter, or is the length + 1 at the end of the text.
// Past the end it returns an empty entry and sets the position to the text's length.
std::string NextListEntry(int& position, std::string_view text, std::string_view delimiters);

// The highest entry number from n down to 1 whose text is not empty; 0 when all are.
int LastUsedEntry(const FragmentList& list, int n);

// Fills a list from the text after the switch `name` ("-EXN" or "-SUP") in `tail`; gives the
// count in force.
int ParseFragmentList(std::string_view tail, std::string_view name, FragmentList& list);

// True when a non-directory entry matches `name`, whose last part may hold the DOS wildcards
// "?" and "*". Any failure of the search gives false.
bool FileExists(const std::string& name);

// DOS matching of one file name against a pattern: "*" takes the rest of the name or extension
// part, "?" one character (or none at the end of a part).
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

}  // namespace zebu
