/*
 * Resolves a typed log name to one file: the name itself when it is a present non-directory,
 * otherwise the entries of its directory that equal its last part with ASCII letter case ignored.
 * LocateLog accepts exactly one match; for none or several, it throws a file-not-found Failure,
 * listing the base names of the candidates when there are several.
 */
#include "input/log_name.h"

#include <dirent.h>

#include <algorithm>

#include "text/failure.h"
#include "text/file_io.h"

namespace zebu {

namespace {

// Only a-z are folded; every other byte, non-ASCII ones included, compares as it is.
char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string ShownLogName(const std::string& typed_name) {
    return typed_name == "-" ? "standard input" : typed_name;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    }
    return true;
}

std::vector<std::string> FilesMatchingLogName(const std::string& name) {
    if (name.empty()) return {};
    if (IsPresentNonDirectory(name)) return {name};
    // "logs/fd.log" gives the prefix "logs/" and the last part "fd.log"; a name without a slash is
    // searched in ".".
    const size_t slash = name.rfind('/');
    const std::string prefix = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    const std::string_view last_part = std::string_view(name).substr(prefix.size());
    std::vector<std::string> files;
    DIR* directory = ::opendir(prefix.empty() ? "." : prefix.c_str());
    // A directory that cannot be opened counts as no match.
    if (directory == nullptr) return files;
    while (const dirent* entry = ::readdir(directory)) {
        if (EqualIgnoringCase(entry->d_name, last_part) &&
            IsPresentNonDirectory(prefix + entry->d_name)) {
            files.push_back(prefix + entry->d_name);
        }
    }
    ::closedir(directory);
    // Byte order makes the listing of several matches the same on every run.
    std::sort(files.begin(), files.end());
    return files;
}

std::string LocateLog(const std::string& typed_name) {
    std::vector<std::string> files = FilesMatchingLogName(typed_name);
    if (files.size() == 1) return files.front();
    std::vector<std::string> lines = {"Unable to locate file " + typed_name};
    if (files.size() > 1) {
        lines.push_back("Several files differ from it only in letter case:");
        // Candidates are listed by base name, since they share the typed name's directory.
        for (const std::string& file : files) lines.push_back("  " + BaseNameOf(file));
    }
    throw Failure::Explained(failure::kFileNotFound, std::move(lines));
}

}  // namespace zebu
