#include "driver/command_line.h"

#include <dirent.h>

#include <algorithm>
#include <ctime>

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

// The switches, as the upper-cased tail holds them. "-LL" also holds "-L".
constexpr std::string_view kSystemNameSwitch = "-SN";
constexpr std::string_view kHelpSwitch = "-H";
constexpr std::string_view kListLastSwitch = "-LL";
constexpr std::string_view kDataFileSwitch = "-D";
constexpr std::string_view kListSwitch = "-L";
constexpr std::string_view kExclusionSwitch = "-EXN";
constexpr std::string_view kSuppressSwitch = "-SUP";
constexpr std::string_view kPlainStyleSwitch = "-NHA";
constexpr std::string_view kKeepWorkFilesSwitch = "-KTF";
constexpr std::string_view kSwitches[] = {
    kSystemNameSwitch, kHelpSwitch,     kListLastSwitch,   kDataFileSwitch,      kListSwitch,
    kExclusionSwitch,  kSuppressSwitch, kPlainStyleSwitch, kKeepWorkFilesSwitch,
};

constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kStandardInput = "-";

// The keywords, as the upper-cased tail holds them.
enum KeywordIndex : size_t { kLog, kFrom, kTo, kHtml, kJson, kKeywordCount };
constexpr std::string_view kKeywords[kKeywordCount] = {"LOG=", "FROM=", "TO=", "HTML=", "JSON="};

constexpr size_t kNoPosition = std::string::npos;

// An argument of the tail that begins with "-": it must hold a switch.
struct DashArgument {
    std::string text;  // as typed
    size_t at;         // where it starts in the tail
};

// A plain argument: the name of a log. It stands before the tail's text from `at` on.
struct PlainLog {
    std::string name;
    size_t at;
};

struct SortedArguments {
    std::vector<std::string> tail_arguments;
    std::vector<DashArgument> dash_arguments;
    std::vector<PlainLog> plain_logs;
};

bool IsPlainArgument(const std::string& argument) {
    if (argument == kStandardInput) return true;
    return (argument.empty() || argument.front() != '-') && argument.find('=') == std::string::npos;
}

// Parts the arguments into the logs named as a whole and the tail, and notes where each stands
// in the tail (CommandTailFromArguments joins them with one blank and drops leading blanks).
SortedArguments SortArguments(const std::vector<std::string>& arguments) {
    SortedArguments sorted;
    size_t joined = 0;   // where the next tail argument starts in the joined text
    size_t leading = 0;  // the leading blanks that the tail drops
    for (const std::string& argument : arguments) {
        if (IsPlainArgument(argument)) {
            sorted.plain_logs.push_back({argument, joined - leading});
            continue;
        }
        if (sorted.tail_arguments.empty())
            leading = std::min(argument.find_first_not_of(' '), argument.size());
        if (argument.front() == '-') sorted.dash_arguments.push_back({argument, joined - leading});
        sorted.tail_arguments.push_back(argument);
        joined += argument.size() + 1;
    }
    return sorted;
}

// A keyword found in the tail and its value as typed.
struct KeywordValue {
    KeywordIndex keyword;
    size_t value_at;
    std::string value;
};

// One scan from the left: the earliest keyword from the current place on, its value up to the
// next blank, then on after the value, so that a keyword inside a value belongs to the value.
std::vector<KeywordValue> FindKeywords(std::string_view upper_tail, std::string_view typed_tail) {
    std::vector<KeywordValue> found;
    for (size_t from = 0;;) {
        size_t earliest = kNoPosition;
        size_t keyword = 0;
        for (size_t k = 0; k < kKeywordCount; ++k) {
            size_t at = upper_tail.find(kKeywords[k], from);
            if (at < earliest) {
                earliest = at;
                keyword = k;
            }
        }
        if (earliest == kNoPosition) return found;
        const size_t value_at = earliest + kKeywords[keyword].size();
        const size_t end = std::min(typed_tail.find(' ', value_at), typed_tail.size());
        found.push_back({static_cast<KeywordIndex>(keyword), value_at,
                         std::string(typed_tail.substr(value_at, end - value_at))});
        from = end;
    }
}

// The tail that switches are looked for in: every keyword value blanked out, so that a path such
// as /srv/fido-hub/fd.log never turns one on. The keyword texts themselves stay.
std::string WithoutValues(std::string_view upper_tail, const std::vector<KeywordValue>& keywords) {
    std::string search(upper_tail);
    for (const KeywordValue& k : keywords)
        search.replace(k.value_at, k.value.size(), k.value.size(), ' ');
    return search;
}

std::string UnknownSwitch(const SortedArguments& sorted, std::string_view search) {
    for (const DashArgument& argument : sorted.dash_arguments) {
        if (argument.at >= search.size()) continue;  // cut off with the tail at a CR
        std::string_view own = search.substr(argument.at, argument.text.size());
        bool holds_switch = false;
        for (std::string_view name : kSwitches) holds_switch = holds_switch || Contains(own, name);
        if (!holds_switch)
            return "unknown switch " + argument.text + " (zebu -H lists the switches)";
    }
    return {};
}

std::string KeywordGivenTwice(const std::vector<KeywordValue>& keywords) {
    bool seen[kKeywordCount] = {};
    for (const KeywordValue& k : keywords) {
        if (k.keyword == kLog) continue;  // one log after another
        if (seen[k.keyword]) return std::string(kKeywords[k.keyword]) + " given twice";
        seen[k.keyword] = true;
    }
    return {};
}

// HTML= or JSON= with nothing after it (a script's variable left empty) would write nothing.
std::string OutputWithoutName(const std::vector<KeywordValue>& keywords) {
    for (const KeywordValue& k : keywords) {
        if ((k.keyword == kHtml || k.keyword == kJson) && k.value.empty())
            return std::string(kKeywords[k.keyword]) + " names no file";
    }
    return {};
}

const KeywordValue* FirstOf(const std::vector<KeywordValue>& keywords, KeywordIndex keyword) {
    for (const KeywordValue& k : keywords) {
        if (k.keyword == keyword) return &k;
    }
    return nullptr;
}

std::string BadDate(const std::vector<KeywordValue>& keywords, KeywordIndex keyword,
                    const CivilDate& today) {
    const KeywordValue* given = FirstOf(keywords, keyword);
    if (given == nullptr || ParseDate(given->value, today)) return {};
    return std::string(kKeywords[keyword]) + given->value +
           " is no date (use YYYY-MM-DD, today, yesterday or -N for N days before today)";
}

std::string PeriodEndsBeforeItBegins(const std::vector<KeywordValue>& keywords,
                                     const CivilDate& today) {
    const KeywordValue* from = FirstOf(keywords, kFrom);
    const KeywordValue* to = FirstOf(keywords, kTo);
    if (from == nullptr || to == nullptr) return {};
    const CivilDate first = *ParseDate(from->value, today);
    const CivilDate last = *ParseDate(to->value, today);
    if (first <= last) return {};
    return std::string(kKeywords[kFrom]) + IsoText(first) + " is later than " +
           std::string(kKeywords[kTo]) + IsoText(last);
}

// The first fault of an analysis run's command line, in the order they are reported; empty when
// there is none.
std::string CommandLineFault(const SortedArguments& sorted, std::string_view search,
                             const std::vector<KeywordValue>& keywords, const CivilDate& today) {
    for (std::string fault : {UnknownSwitch(sorted, search), KeywordGivenTwice(keywords),
                              OutputWithoutName(keywords),
                              BadDate(keywords, kFrom, today), BadDate(keywords, kTo, today)}) {
        if (!fault.empty()) return fault;
    }
    return PeriodEndsBeforeItBegins(keywords, today);
}

// The logs in the order they stand (plain arguments and LOG= values), the period, the outputs.
void TakeKeywordValues(const std::vector<KeywordValue>& keywords,
                       const std::vector<PlainLog>& plain_logs, const CivilDate& today,
                       RunSettings& settings) {
    std::vector<std::string> logs;
    auto plain = plain_logs.begin();
    for (const KeywordValue& k : keywords) {
        for (; plain != plain_logs.end() && plain->at < k.value_at; ++plain)
            logs.push_back(plain->name);
        switch (k.keyword) {
            case kLog:
                logs.push_back(k.value);
                break;
            case kFrom:
                settings.PeriodFrom = ParseDate(k.value, today);
                break;
            case kTo:
                settings.PeriodTo = ParseDate(k.value, today);
                break;
            case kHtml:
                settings.HtmlPath = k.value;
                break;
            case kJson:
                settings.JsonPath = k.value;
                break;
            case kKeywordCount:
                break;
        }
    }
    for (; plain != plain_logs.end(); ++plain) logs.push_back(plain->name);
    if (!logs.empty()) settings.LogNames = std::move(logs);
}

std::string LowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The value of a text of decimal digits only; nothing for any other text or one too long to be
// a count of days.
std::optional<int64_t> DigitsValue(std::string_view digits) {
    constexpr size_t kMostDigits = 9;
    if (digits.empty() || digits.size() > kMostDigits) return std::nullopt;
    int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

CivilDate DaysBefore(const CivilDate& date, int64_t days) {
    return DateOfDayNumber(DayNumber(date) - days);
}

// "YYYY-MM-DD" naming a day that exists.
std::optional<CivilDate> IsoDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    std::optional<int64_t> year = DigitsValue(text.substr(0, 4));
    std::optional<int64_t> month = DigitsValue(text.substr(5, 2));
    std::optional<int64_t> day = DigitsValue(text.substr(8, 2));
    if (!year || !month || !day) return std::nullopt;
    CivilDate date{static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day)};
    if (!IsValidDate(date)) return std::nullopt;
    return date;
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

CommandLineReading ReadCommandLine(const std::vector<std::string>& arguments,
                                   const CivilDate& today, RunSettings& settings) {
    for (const std::string& argument : arguments) {
        if (argument == kVersionOption) return {RunAction::ShowVersion, {}};
    }
    const SortedArguments sorted = SortArguments(arguments);
    settings.CommandTail = CommandTailFromArguments(sorted.tail_arguments, /*upper_case=*/true);
    settings.TypedTail = CommandTailFromArguments(sorted.tail_arguments, /*upper_case=*/false);
    const std::vector<KeywordValue> keywords =
        FindKeywords(settings.CommandTail, settings.TypedTail);
    const std::string search = WithoutValues(settings.CommandTail, keywords);

    if (Contains(search, kSystemNameSwitch)) return {RunAction::ConfigureSystemName, {}};
    if (Contains(search, kHelpSwitch)) return {RunAction::ShowHelp, {}};
    if (Contains(search, kListLastSwitch)) return {RunAction::ListLastReport, {}};
    if (std::string fault = CommandLineFault(sorted, search, keywords, today); !fault.empty())
        return {RunAction::RefuseCommandLine, std::move(fault)};

    settings.MakeDataFile = Contains(search, kDataFileSwitch);
    settings.ListReport = Contains(search, kListSwitch);
    settings.ExclusionCount = ParseFragmentList(search, kExclusionSwitch, settings.ExclusionList);
    settings.SuppressCount = ParseFragmentList(search, kSuppressSwitch, settings.SuppressList);
    if (Contains(search, kPlainStyleSwitch)) settings.Style = BoxStyle::Plain;
    settings.DeleteWorkFiles = !Contains(search, kKeepWorkFilesSwitch);
    settings.BarText = settings.Style == BoxStyle::HighAscii ? '\xB3' : '|';
    TakeKeywordValues(keywords, sorted.plain_logs, today, settings);
    return {RunAction::Analyse, {}};
}

std::optional<CivilDate> ParseDate(std::string_view text, const CivilDate& today) {
    const std::string lower = LowerCase(text);
    if (lower == "today") return today;
    if (lower == "yesterday") return DaysBefore(today, 1);
    if (text.size() >= 2 && text.front() == '-') {
        std::optional<int64_t> days = DigitsValue(text.substr(1));
        if (!days) return std::nullopt;
        return DaysBefore(today, *days);
    }
    return IsoDate(text);
}

CivilDate LocalToday() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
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
