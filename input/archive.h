// The log inside a ZIP archive: which member holds it, and how unzip is told to give it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zebu {

// The member names of unzip's one-name-a-line listing; directories (ending in "/") left out.
std::vector<std::string> ArchiveFiles(std::string_view listing);

// The member of a ZIP archive that holds the log, from the archive's member names (directories
// end in "/" and do not count): its only file, or else its only file whose last part is FD.LOG
// in any letter case. Empty when there is no such one.
std::string ChooseArchiveMember(const std::vector<std::string>& names);

// `member` as an unzip pattern that matches that name only: the wildcard characters and a
// leading "-" (which unzip would take for an option) are escaped.
std::string LiteralUnzipPattern(std::string_view member);

}  // namespace zebu
