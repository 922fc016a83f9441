// The command tail and the switches: where each switch is found, the -EXN and -SUP lists, LOG=
// as typed, and the DOS-style test for a file's presence.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/run_settings.h"

namespace zebu {

// What a run does after the switch tests.
enum class RunAction { ConfigureSystemName, ShowHelp, ListLastReport, Analyse };

// The arguments joined with one blank between them, leading blanks removed, ending before the
// first CR; `upper_case` turns a-z into A-Z and leaves every other byte alone.
std::string CommandTailFromArguments(const std::vector<std::string>& arguments, bool upper_case);

// Fills `settings` from settings.CommandTail (and LOG= from settings.TypedTail) by the switch
// tests, in their order, and tells what the run does. A switch counts wherever its text stands
// in the tail, except inside the log's name (after the first "LOG=", up to the next blank).
RunAction ReadSwitches(RunSettings& settings);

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
