// Which file a log's name means. DOS names do not tell upper from lower case, and a sysop's
// habits come from there: when the name is not there exactly and the files of its directory
// that match it in any letter case are found instead, exactly one of them is the log.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zebu {

// The name of a log as messages show it: "standard input" for "-", any other name as typed.
std::string ShownLogName(const std::string& typed_name);

// The file to read for the log `typed_name`: the one FilesMatchingLogName gives. When there is
// none, or several that differ in letter case only, a "File not found" failure explains it.
std::string LocateLog(const std::string& typed_name);

// True when `a` and `b` are the same text with the letters a-z and A-Z taken as equal.
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// The files that the log name `name` may mean: `name` itself when it is there (anything but a
// directory), otherwise every entry of its directory, in byte order, whose name equals the
// name's last part when letter case is ignored. Empty when there is none.
std::vector<std::string> FilesMatchingLogName(const std::string& name);

}  // namespace zebu
