#include "driver/command_line.h"

#include <dirent.h>

#include "text/file_io.h"

namespace zebu {

namespace {

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The text from the first occurrence of `from` up to the first blank after it.
std::string_view WordFrom(std::string_view tail, size_t from) {
    size_t blank = tail.find(' ', from);
    return tail.substr(from,
                       blank == std::string_view::npos ? std::string_view::npos : blank - from);
}

// The tail without the log's name: the text after "LOG=" at `log` up to the first blank.
std::string WithoutLogName(std::string_view tail, size_t log) {
    const size_t name = log + 4;
    std::string rest(tail.substr(0, name));
    size_t blank = tail.find(' ', name);
    if (blank != std::string_view::npos) rest += tail.substr(blank);
    return rest;
}

bool MatchPart(std::string_view pattern, std::string_view part) {
    size_t i = 0;
    for (; i < pattern.size(); ++i) {
        char p = pattern[i];
        if (p == '*') return true;
        if (i >= part.size()) {
            // Past the end of the name, only "?" (matching nothing) may follow.
            for (size_t j = i; j < pattern.size(); ++j) {
                if (pattern[j] != '?' && pattern[j] != '*') return false;
            }
            return true;
        }
        if (p != '?' && p != part[i]) return false;
    }
    return i == part.size();
}

void SplitName(std::string_view name, std::string_view& base, std::string_view& extension) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        base = name;
        extension = {};
    } else {
        base = name.substr(0, dot);
        extension = name.substr(dot + 1);
    }
}

}  // namespace

std::string CommandTailFromArguments(const std::vector<std::string>& arguments, bool upper_case) {
    std::string tail;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) tail += ' ';
        tail += arguments[i];
    }
    size_t cr = tail.find('\r');
    if (cr != std::string::npos) tail.resize(cr);
    size_t first = tail.find_first_not_of(' ');
    tail.erase(0, first == std::string::npos ? tail.size() : first);
    if (upper_case) {
        for (char& c : tail) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return tail;
}

std::string NextListEntry(int& position, std::string_view text, std::string_view delimiters) {
    const int length = static_cast<int>(text.size());
    if (position > length) {
        position = length;
        return {};
    }
    if (position < 1) position = 1;
    size_t start = static_cast<size_t>(position - 1);
    size_t end = text.find_first_of(delimiters, start);
    if (end == std::string_view::npos) {
        position = length + 1;
        return std::string(text.substr(start));
    }
    position = static_cast<int>(end) + 2;
    return std::string(text.substr(start, end - start));
}

int LastUsedEntry(const FragmentList& list, int n) {
    for (int i = std::min(n, kListEntries); i >= 1; --i) {
        if (!list[static_cast<size_t>(i - 1)].empty()) return i;
    }
    return 0;
}

int ParseFragmentList(std::string_view tail, std::string_view name, FragmentList& list) {
    list = {};
    size_t at = tail.find(name);
    if (at == std::string_view::npos) return 0;
    std::string_view text = WordFrom(tail, at);
    int position = static_cast<int>(name.size()) + 1;
    // Piece 0 stands between the switch and the first comma and is never used.
    for (int piece = 0; piece <= kListEntries && position <= static_cast<int>(text.size());
         ++piece) {
        std::string entry = NextListEntry(position, text, ",");
        if (piece > 0) list[static_cast<size_t>(piece - 1)] = std::move(entry);
    }
    return LastUsedEntry(list, kListEntries);
}

RunAction ReadSwitches(RunSettings& settings) {
    const std::string& full_tail = settings.CommandTail;
    size_t log = full_tail.find("LOG=");
    // Switches are looked for everywhere but in the log's name: a path such as
    // /srv/fido-hub/fd.log never turns one on.
    const std::string tail = log == std::string::npos ? full_tail : WithoutLogName(full_tail, log);
    if (Contains(tail, "-SN")) return RunAction::ConfigureSystemName;
    if (Contains(tail, "-H")) return RunAction::ShowHelp;
    if (Contains(tail, "-LL")) return RunAction::ListLastReport;
    if (Contains(tail, "-D")) settings.MakeDataFile = true;
    if (Contains(tail, "-L")) settings.ListReport = true;
    if (log != std::string::npos) {
        // Cut from the tail as typed: Linux file names tell upper from lower case.
        const std::string& typed =
            settings.TypedTail.size() == full_tail.size() ? settings.TypedTail : full_tail;
        settings.LogNames = {std::string(WordFrom(typed, log + 4))};
    }
    settings.ExclusionCount = ParseFragmentList(tail, "-EXN", settings.ExclusionList);
    settings.SuppressCount = ParseFragmentList(tail, "-SUP", settings.SuppressList);
    if (Contains(tail, "-NHA")) settings.Style = BoxStyle::Plain;
    if (Contains(tail, "-KTF")) settings.DeleteWorkFiles = false;
    settings.BarText = settings.Style == BoxStyle::HighAscii ? '\xB3' : '|';
    return RunAction::Analyse;
}

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
    std::string_view pattern_base, pattern_extension, base, extension;
    SplitName(pattern, pattern_base, pattern_extension);
    SplitName(name, base, extension);
    return MatchPart(pattern_base, base) && MatchPart(pattern_extension, extension);
}

bool FileExists(const std::string& name) {
    if (name.empty()) return false;
    size_t slash = name.rfind('/');
    std::string directory = slash == std::string::npos ? "." : name.substr(0, slash + 1);
    std::string pattern = slash == std::string::npos ? name : name.substr(slash + 1);
    if (pattern.find_first_of("?*") == std::string::npos) return IsPresentNonDirectory(name);
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view entry_name(entry->d_name);
        if (entry_name == "." || entry_name == "..") continue;
        if (MatchesDosPattern(pattern, entry_name) &&
            IsPresentNonDirectory(slash == std::string::npos
                                      ? std::string(entry_name)
                                      : directory + std::string(entry_name))) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace zebu
