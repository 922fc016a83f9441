/*
 * Finds the log in a ZIP archive: ArchiveFiles turns unzip's listing, one name a line, into member
 * names without directories, ChooseArchiveMember picks the member that holds the log, and
 * LiteralUnzipPattern escapes that name so unzip matches it alone.
 */
#include "input/archive.h"

#include "input/log_name.h"
#include "text/file_io.h"

namespace zebu {

namespace {

constexpr const char* kLogInArchive = "FD.LOG";

// An empty name counts as a directory, so blank lines of a listing are dropped as well.
bool IsDirectoryMember(std::string_view name) {
    return name.empty() || name.back() == '/';
}

}  // namespace

std::vector<std::string> ArchiveFiles(std::string_view listing) {
    std::vector<std::string> files;
    while (!listing.empty()) {
        size_t end = listing.find('\n');
        std::string_view name = listing.substr(0, end);
        if (!IsDirectoryMember(name)) files.emplace_back(name);
        // When no newline is left the rest is the last name; a final "\n" leaves an empty view and
        // ends the loop without an empty entry.
        listing = end == std::string_view::npos ? std::string_view{} : listing.substr(end + 1);
    }
    return files;
}

std::string ChooseArchiveMember(const std::vector<std::string>& names) {
    std::vector<const std::string*> files, logs;
    for (const std::string& name : names) {
        if (IsDirectoryMember(name)) continue;
        files.push_back(&name);
        if (EqualIgnoringCase(BaseNameOf(name), kLogInArchive)) logs.push_back(&name);
    }
    // A lone file is taken whatever its name; otherwise exactly one FD.LOG must exist.
    // {"a/FD.LOG", "b/fd.log"} has two, so the result is empty.
    if (files.size() == 1) return *files.front();
    if (logs.size() == 1) return *logs.front();
    return {};
}

std::string LiteralUnzipPattern(std::string_view member) {
    std::string pattern;
    for (size_t i = 0; i < member.size(); ++i) {
        char c = member[i];
        // "-" is escaped only as the first character; "a-b" stays as it is.
        if (c == '\\' || c == '*' || c == '?' || c == '[' || c == ']' || (i == 0 && c == '-'))
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

}  // namespace zebu
