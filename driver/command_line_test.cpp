/*
 * Tests the reading of the command line and its helpers, with the expected results of each case
 * listed in tables. Read pins today to kToday, so relative dates give the same results on every
 * day; SettingsFor also expects that the line is accepted as an analysis run. The tests cover the
 * upper-cased command tail, the order in which the action switches win, and switches and keywords
 * found by searching that tail. They also cover plain arguments as log names, the order of
 * command-line faults, date forms, fragment lists and DOS-style file patterns.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace zebu {
namespace {

// The day the relative dates of these tests count from: a leap year's 1 March.
constexpr CivilDate kToday{2024, 3, 1};

// Every relative date (today, yesterday, -N) counts from kToday, so "-1" always reads as
// 2024-02-29 here.
CommandLineReading Read(const std::vector<std::string>& arguments, RunSettings& settings) {
    return ReadCommandLine(arguments, kToday, settings);
}

// For arguments that must be accepted: a refusal or another action is recorded with the arguments
// printed, but the settings are still returned, so the caller's checks also run.
RunSettings SettingsFor(const std::vector<std::string>& arguments) {
    RunSettings settings;
    CommandLineReading reading = Read(arguments, settings);
    EXPECT_EQ(reading.action, RunAction::Analyse) << ::testing::PrintToString(arguments);
    EXPECT_EQ(reading.fault, "") << ::testing::PrintToString(arguments);
    return settings;
}

using Logs = std::vector<std::string>;

// The first argument loses its leading blanks ("  -d" becomes "-D") and the arguments are joined
// by single blanks. A carriage return cuts the rest ("x\ry" gives "x"), and with false the letters
// keep their case.
TEST(CommandTail, JoinsTheArgumentsAndUpperCasesLettersOnly) {
    EXPECT_EQ(CommandTailFromArguments({"  -d", "log=/var/Fido/fd.log", "\xE9"}, true),
              "-D LOG=/VAR/FIDO/FD.LOG \xE9");
    EXPECT_EQ(CommandTailFromArguments({"-h", "x\ry"}, false), "-h x");
    EXPECT_EQ(CommandTailFromArguments({"a ", ""}, true), "A  ");  // trailing blanks stay
    EXPECT_EQ(CommandTailFromArguments({}, true), "");
}

// The winner goes by a fixed rank, not by position: --version beats -SN, -SN beats -H, and -H
// beats -LL. "-V" is not --version, and a lower-case spelling of a switch counts as the switch.
TEST(Switches, TestedInTheirOrder) {
    struct Case {
        std::vector<std::string> arguments;
        RunAction action;
    } cases[] = {
        {{}, RunAction::Analyse},
        {{"-SN", "-H"}, RunAction::ConfigureSystemName},
        {{"-h", "-LL"}, RunAction::ShowHelp},
        {{"--help"}, RunAction::ShowHelp},
        {{"-LL", "-D"}, RunAction::ListLastReport},
        {{"-ll"}, RunAction::ListLastReport},
        {{"-D", "-L"}, RunAction::Analyse},
        {{"-SN", "--version"}, RunAction::ShowVersion},
        {{"FD.LOG", "--version", "-V"}, RunAction::ShowVersion},
        // -SN, -H and -LL have their turn before any fault of the command line.
        {{"-H", "-V", "FROM=x", "FROM=y"}, RunAction::ShowHelp},
        {{"-LL", "--verbose"}, RunAction::ListLastReport},
        {{"-sn", "TO=never"}, RunAction::ConfigureSystemName},
        {{"-D", "-V"}, RunAction::RefuseCommandLine},
    };
    // Each case gets fresh settings because Read writes into the settings it is given.
    for (const auto& c : cases) {
        RunSettings settings;
        EXPECT_EQ(Read(c.arguments, settings).action, c.action)
            << ::testing::PrintToString(c.arguments);
    }
}

// With no arguments: the single log FD.LOG, no data file, no viewer, work files deleted, no period
// and no HTML or JSON output.
TEST(Switches, AreFoundAnywhereInTheTail) {
    RunSettings defaults = SettingsFor({});
    EXPECT_EQ(defaults.LogNames, Logs{"FD.LOG"});
    EXPECT_FALSE(defaults.MakeDataFile);
    EXPECT_FALSE(defaults.ListReport);
    EXPECT_TRUE(defaults.DeleteWorkFiles);
    EXPECT_EQ(defaults.BarText, '\xB3');
    EXPECT_FALSE(defaults.HasPeriod());
    EXPECT_EQ(defaults.HtmlPath, "");
    EXPECT_EQ(defaults.JsonPath, "");

    // Two switches glued into one argument both take effect: together they give plain boxes, a '|'
    // bar and kept work files.
    RunSettings all = SettingsFor({"-nha-ktf", "-d"});
    EXPECT_EQ(all.Style, BoxStyle::Plain);
    EXPECT_EQ(all.BarText, '|');
    EXPECT_FALSE(all.DeleteWorkFiles);
    EXPECT_TRUE(all.MakeDataFile);
}

// No keyword value is searched for switches; the keyword texts themselves are.
TEST(Switches, AreNotLookedForInKeywordValues) {
    // Each value below holds texts like -sn, -ll, -d or -exn, which would act if the value were
    // searched.
    struct Case {
        std::vector<std::string> arguments;
        Logs logs;
    } cases[] = {
        {{"LOG=/srv/fido-hub/FD.LOG"}, {"/srv/fido-hub/FD.LOG"}},
        {{"LOG=/srv/fido-data/fd.log"}, {"/srv/fido-data/fd.log"}},
        {{"LOG=my-logs/fd.log"}, {"my-logs/fd.log"}},
        {{"LOG=C:\\FD-DATA\\FD.LOG"}, {"C:\\FD-DATA\\FD.LOG"}},
        {{"LOG=/x-sn/-ll/-ktf-nha/fd.log"}, {"/x-sn/-ll/-ktf-nha/fd.log"}},
        {{"log=/a-exn,1:2/-sup,x/fd.log"}, {"/a-exn,1:2/-sup,x/fd.log"}},
        {{"LOG=/a-d/fd.log", "LOG=/b-h/fd.log"}, {"/a-d/fd.log", "/b-h/fd.log"}},
        {{"HTML=/srv/www-data/stats.html", "JSON=/x-sn/s.json"}, {"FD.LOG"}},
        {{"FROM=-3", "TO=-1"}, {"FD.LOG"}},
    };
    // Every setting a switch controls must still have its default, so no part of a value was taken
    // as a switch.
    for (const auto& c : cases) {
        RunSettings s = SettingsFor(c.arguments);
        const std::string what = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(s.LogNames, c.logs) << what;
        EXPECT_FALSE(s.MakeDataFile) << what;
        EXPECT_FALSE(s.ListReport) << what;
        EXPECT_EQ(s.Style, BoxStyle::HighAscii) << what;
        EXPECT_TRUE(s.DeleteWorkFiles) << what;
        EXPECT_EQ(s.ExclusionCount, 0) << what;
        EXPECT_EQ(s.SuppressCount, 0) << what;
    }

    // Everywhere else a switch still counts, before the name, after it, or glued to it.
    RunSettings around = SettingsFor({"-d", "LOG=/srv/fido-hub/fd.log", "-exn,2:", "-sup,.tic"});
    // The -d before the LOG= value still acts, and so do the two lists after it.
    EXPECT_TRUE(around.MakeDataFile);
    EXPECT_EQ(around.ExclusionCount, 1);
    // Upper-casing leaves "2:" as it is, since it holds no letters.
    EXPECT_EQ(around.ExclusionList[0], "2:");
    EXPECT_EQ(around.SuppressCount, 1);
    EXPECT_EQ(around.LogNames, Logs{"/srv/fido-hub/fd.log"});
    // The -nha right before the keyword acts, while the "-d" inside the value does not.
    RunSettings glued = SettingsFor({"-nhaLOG=/a-d/fd.log"});
    EXPECT_EQ(glued.Style, BoxStyle::Plain);
    EXPECT_FALSE(glued.MakeDataFile);
    EXPECT_EQ(glued.LogNames, Logs{"/a-d/fd.log"});
    // The list entry stops where the LOG= value begins, so the value's ",3:" is no second entry
    // and its "-d" no switch.
    RunSettings list_then_keyword = SettingsFor({"-EXN,1:2LOG=/x-d,3:/fd.log"});
    EXPECT_EQ(list_then_keyword.ExclusionCount, 1);
    EXPECT_EQ(list_then_keyword.ExclusionList[0], "1:2LOG=");
    EXPECT_FALSE(list_then_keyword.MakeDataFile);
    RunSettings keyword_text = SettingsFor({"-lOg=c:\\fd\\fd.log"});  // "-LOG=" holds "-L"
    EXPECT_TRUE(keyword_text.ListReport);
    // The value keeps its letters as typed, although the tail that was searched is upper-cased.
    EXPECT_EQ(keyword_text.LogNames, Logs{"c:\\fd\\fd.log"});
    RunSettings help;
    // A switch after a LOG= value is still found, so help wins here.
    EXPECT_EQ(Read({"LOG=/srv/fido-hub/fd.log", "-h"}, help).action, RunAction::ShowHelp);
}

// The keywords: any letter case, found anywhere (also inside a longer word) by one scan from the
// left; a value runs up to the next blank, as typed, and a keyword inside it belongs to it.
TEST(Keywords, OneScanFromTheLeft) {
    struct Case {
        std::vector<std::string> arguments;
        Logs logs;
        // Left at their defaults, these mean no period bound and no HTML or JSON output.
        std::optional<CivilDate> from = {}, to = {};
        std::string html = {}, json = {};
    } cases[] = {
        {{"-lOg=/var/Fido/fd.log"}, {"/var/Fido/fd.log"}},
        {{"log=x.log", "From=2024-01-05", "tO=2024-01-31"},
         {"x.log"},
         CivilDate{2024, 1, 5},
         CivilDate{2024, 1, 31}},
        {{"Html=Stats.HTML", "json=Data.Json"}, {"FD.LOG"}, {}, {}, "Stats.HTML", "Data.Json"},
        // Inside a longer word.
        {{"CATALOG=cat.log", "PHOTO=today"}, {"cat.log"}, {}, kToday},
        {{"XJSON=a.json"}, {"FD.LOG"}, {}, {}, "", "a.json"},
        // A keyword inside a value belongs to the value.
        {{"LOG=x/to=y"}, {"x/to=y"}},
        {{"HTML=a,LOG=b.log"}, {"FD.LOG"}, {}, {}, "a,LOG=b.log"},
        {{"LOG=from=1", "TO=2024-02-29"}, {"from=1"}, {}, CivilDate{2024, 2, 29}},
        // A value ends at a blank, also one inside an argument.
        {{"LOG=a b.log"}, {"a"}},
        {{"-D", "LOG="}, {""}},
        {{"LOG=a.log", "LOG=b.log", "log=a.log"}, {"a.log", "b.log", "a.log"}},
    };
    // For example, "CATALOG=cat.log" holds LOG= and "PHOTO=today" holds TO=, giving log cat.log
    // and TO kToday. "LOG=a b.log" gives only "a", because the value stops at the blank.
    for (const auto& c : cases) {
        RunSettings s = SettingsFor(c.arguments);
        const std::string what = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(s.LogNames, c.logs) << what;
        EXPECT_EQ(s.PeriodFrom, c.from) << what;
        EXPECT_EQ(s.PeriodTo, c.to) << what;
        EXPECT_EQ(s.HtmlPath, c.html) << what;
        EXPECT_EQ(s.JsonPath, c.json) << what;
    }
}

// A plain argument is a log, named by the whole argument and never searched; logs are read in
// the order plain arguments and LOG= values stand.
TEST(PlainArguments, NameLogsInTheOrderTheyStand) {
    // A plain argument is taken whole, so blanks and switch-like texts inside it stay part of the
    // name.
    struct Case {
        std::vector<std::string> arguments;
        Logs logs;
        bool data_file = false;
        int exclusions = 0;
    } cases[] = {
        {{"/var/log/fido/FD.LOG"}, {"/var/log/fido/FD.LOG"}},
        {{"/srv/fido-hub/FD.LOG"}, {"/srv/fido-hub/FD.LOG"}},
        {{"/srv/my-data/-l-sn/FD.LOG"}, {"/srv/my-data/-l-sn/FD.LOG"}},
        {{"/srv/My Logs/FD.LOG", "-D"}, {"/srv/My Logs/FD.LOG"}, true},
        {{"FD1.LOG", "FD2.LOG"}, {"FD1.LOG", "FD2.LOG"}},
        {{"-"}, {"-"}},
        {{"LOG=a.log", "b.log", "LOG=c.log", "d.log"}, {"a.log", "b.log", "c.log", "d.log"}},
        {{"b.log", "-DLOG=a.log"}, {"b.log", "a.log"}, true},
        {{"-EXN", "2:"}, {"2:"}},
        {{"-EXN,1:", "2:"}, {"2:"}, false, 1},
        {{"  x.log"}, {"  x.log"}},
        {{"LOG from.log"}, {"LOG from.log"}},
    };
    // "-EXN" then "2:" makes "2:" a log, because a list needs a comma right after the switch.
    // "-EXN,1:" then "2:" gives one exclusion entry and the log "2:".
    for (const auto& c : cases) {
        RunSettings s = SettingsFor(c.arguments);
        const std::string what = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(s.LogNames, c.logs) << what;
        EXPECT_EQ(s.MakeDataFile, c.data_file) << what;
        EXPECT_FALSE(s.ListReport) << what;
        EXPECT_FALSE(s.HasPeriod()) << what;
        EXPECT_EQ(s.ExclusionCount, c.exclusions) << what;
    }
}

// The faults of an analysis run's command line, and the first one found when there are several.
TEST(CommandLineFaults, AreFoundInTheirOrder) {
    // Every refused date ends with this text, after the keyword and the value as typed.
    const std::string forms =
        " is no date (use YYYY-MM-DD, today, yesterday or -N for N days before today)";
    // The order shown: unknown switches, even after a repeated FROM=; then repeated keywords, the
    // first one repeated from the left; then empty HTML= or JSON=; then a bad FROM= date before a
    // bad TO= date; then FROM= later than TO=.
    struct Case {
        std::vector<std::string> arguments;
        std::string fault;
    } cases[] = {
        {{"-V"}, "unknown switch -V (zebu -H lists the switches)"},
        {{"-v"}, "unknown switch -v (zebu -H lists the switches)"},
        {{"--verbose"}, "unknown switch --verbose (zebu -H lists the switches)"},
        {{"-NAH"}, "unknown switch -NAH (zebu -H lists the switches)"},
        {{"-D", "-NHA", "--", "-V"}, "unknown switch -- (zebu -H lists the switches)"},
        {{"-FROM=2024-01-01"}, "unknown switch -FROM=2024-01-01 (zebu -H lists the switches)"},
        {{"FROM=x", "FROM=y", "-X"}, "unknown switch -X (zebu -H lists the switches)"},
        {{"FROM=2024-01-01", "from=2024-01-02"}, "FROM= given twice"},
        {{"TO=x", "HTML=a", "html=b", "TO=y"}, "HTML= given twice"},
        {{"JSON=a", "JSON=a"}, "JSON= given twice"},
        {{"TO=bad", "FROM=worse", "TO=x"}, "TO= given twice"},
        {{"HTML=", "FROM=bad"}, "HTML= names no file"},
        {{"HTML=page.html", "json="}, "JSON= names no file"},
        {{"FROM=worse", "TO=bad"}, "FROM=worse" + forms},
        {{"TO=bad", "FROM=2024-01-01"}, "TO=bad" + forms},
        {{"FROM=2024-02-30"}, "FROM=2024-02-30" + forms},
        {{"FROM="}, "FROM=" + forms},
        {{"FROM=2024-03-01", "TO=2024-02-29"}, "FROM=2024-03-01 is later than TO=2024-02-29"},
        {{"FROM=today", "TO=yesterday"}, "FROM=2024-03-01 is later than TO=2024-02-29"},
        {{"TO=-2", "FROM=-1"}, "FROM=2024-02-29 is later than TO=2024-02-28"},
    };
    // The later-than fault shows resolved dates: FROM=today gives 2024-03-01 and TO=-2 gives
    // 2024-02-28.
    for (const auto& c : cases) {
        RunSettings settings;
        CommandLineReading reading = Read(c.arguments, settings);
        const std::string what = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(reading.action, RunAction::RefuseCommandLine) << what;
        EXPECT_EQ(reading.fault, c.fault) << what;
    }
    // A switch in any case anywhere in an argument keeps it, and one period day is a period.
    for (const std::vector<std::string>& fine : {std::vector<std::string>{"-lOg=c:\\fd\\fd.log"},
                                                 {"x-ktf"},
                                                 {"--KTF"},
                                                 {"-exn,2:"},
                                                 {"FROM=2024-02-29", "TO=2024-02-29"},
                                                 {"FROM=today", "TO=today"}}) {
        // "x-ktf" hides the switch after other text, "--KTF" holds it after an extra dash, and
        // FROM= equal to TO= is a one-day period.
        RunSettings settings;
        EXPECT_EQ(Read(fine, settings).action, RunAction::Analyse)
            << ::testing::PrintToString(fine);
    }
}

// The dates of FROM= and TO=, counted from an injected today.
TEST(Dates, FormsAndRelativeDays) {
    // Only YYYY-MM-DD with a four-digit year, two-digit month and day and a real calendar day is
    // accepted, or today/yesterday in any case, or a dash and digits only. Leading zeros are
    // allowed: "-007" is seven days before 2024-03-01, which is 2024-02-23.
    struct Case {
        const char* text;
        std::optional<CivilDate> date;
    } cases[] = {
        {"2024-01-05", CivilDate{2024, 1, 5}},
        {"1991-07-04", CivilDate{1991, 7, 4}},
        {"2024-02-29", CivilDate{2024, 2, 29}},
        {"today", kToday},
        {"TODAY", kToday},
        {"yesterday", CivilDate{2024, 2, 29}},
        {"Yesterday", CivilDate{2024, 2, 29}},
        {"-0", kToday},
        {"-1", CivilDate{2024, 2, 29}},
        {"-30", CivilDate{2024, 1, 31}},
        {"-366", CivilDate{2023, 3, 1}},
        {"-007", CivilDate{2024, 2, 23}},
        {"2023-02-29", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-00-10", std::nullopt},
        {"2024-1-5", std::nullopt},
        {"24-01-05", std::nullopt},
        {"2024/01/05", std::nullopt},
        {"2024-01-05x", std::nullopt},
        {"+1", std::nullopt},
        {"-", std::nullopt},
        {"-1d", std::nullopt},
        {"- 1", std::nullopt},
        {"-1234567890", std::nullopt},
        {"tomorrow", std::nullopt},
        {"", std::nullopt},
    };
    // "-366" from 2024-03-01 is 2023-03-01, because 29 February lies in between; "-1234567890" has
    // too many digits and is refused.
    for (const auto& c : cases) EXPECT_EQ(ParseDate(c.text, kToday), c.date) << c.text;
    // Relative days cross months and years from any today.
    EXPECT_EQ(ParseDate("yesterday", CivilDate{2025, 1, 1}), (CivilDate{2024, 12, 31}));
    EXPECT_EQ(ParseDate("-365", CivilDate{2025, 1, 1}), (CivilDate{2024, 1, 2}));
}

// Entries start after a comma that directly follows the switch name. Text between the name and the
// first comma is skipped, and an empty entry inside the list counts while trailing empty ones do
// not. At most ten entries are kept: A to L gives ten.
TEST(Lists, ParseTheirEntries) {
    struct Case {
        std::string tail;
        int count;
        std::vector<std::string> entries;  // 1 to count
    } cases[] = {
        {"-EXN,1:999,2:", 2, {"1:999", "2:"}},
        {"-EXN,1:999,2", 2, {"1:999", "2"}},
        {"-EXN 1:999", 0, {}},
        {"-EXN1:999,2:", 1, {"2:"}},
        {"-EXN,1:999,,2:", 3, {"1:999", "", "2:"}},
        {"-EXN,", 0, {}},
        {"-EXN", 0, {}},
        {"-EXN,,,", 0, {}},
        {"X -EXN,A,B,C,D,E,F,G,H,I,J,K,L", 10, {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}},
    };
    for (const auto& c : cases) {
        FragmentList list;
        // The count returned is the number of entries kept, and the list receives them.
        EXPECT_EQ(ParseFragmentList(c.tail, "-EXN", list), c.count) << c.tail;
        for (size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(list[i], c.entries[i]) << c.tail;
    }
    // List entries come from the upper-cased tail, so ".tic" is stored as ".TIC".
    RunSettings s = SettingsFor({"-sup,.req,.tic", "-exn,2:"});
    EXPECT_EQ(s.SuppressCount, 2);
    EXPECT_EQ(s.SuppressList[1], ".TIC");
    EXPECT_EQ(s.ExclusionCount, 1);
}

// The position is 1-based and moves past the separator: "ab" leaves it at 4 and "cd" at 6. A call
// past the end gives "" and sets it to 5.
TEST(Lists, NextListEntryAndLastUsedEntry) {
    int position = 1;
    EXPECT_EQ(NextListEntry(position, "ab,cd", ","), "ab");
    EXPECT_EQ(position, 4);
    EXPECT_EQ(NextListEntry(position, "ab,cd", ","), "cd");
    EXPECT_EQ(position, 6);
    EXPECT_EQ(NextListEntry(position, "ab,cd", ","), "");  // past the end
    EXPECT_EQ(position, 5);
    position = 1;
    EXPECT_EQ(NextListEntry(position, "\t x;y", ";"), "\t x");  // leading blanks belong to it

    // LastUsedEntry gives the 1-based number of the last non-empty entry among the first n
    // entries, or 0 when all are empty. With list[6] set it gives 7, and with n = 5 it gives 3
    // from list[2].
    FragmentList list{};
    EXPECT_EQ(LastUsedEntry(list, 10), 0);
    list[2] = "x";
    list[6] = "y";
    EXPECT_EQ(LastUsedEntry(list, 10), 7);
    EXPECT_EQ(LastUsedEntry(list, 5), 3);
}

TEST(FileExists, MatchesFilesWithDosWildcards) {
    namespace fs = std::filesystem;
    // The process id in the name keeps runs of the test in parallel from sharing the directory.
    fs::path dir = fs::temp_directory_path() / ("zebu_exists_" + std::to_string(::getpid()));
    fs::create_directories(dir / "sub.dir");
    std::ofstream(dir / "ZEBUTmp.$$$") << "x";
    std::ofstream(dir / "FD.LOG") << "x";
    // The trailing slash lets each check add just the name or pattern.
    std::string d = dir.string() + "/";
    EXPECT_TRUE(FileExists(d + "FD.LOG"));
    EXPECT_FALSE(FileExists(d + "fd.log"));   // Linux names tell the cases apart
    EXPECT_FALSE(FileExists(d + "sub.dir"));  // directories do not count
    EXPECT_FALSE(FileExists(d + "sub.*"));
    EXPECT_TRUE(FileExists(d + "ZEBUTmp?.$$?"));  // "?" at the end of a part matches nothing
    EXPECT_TRUE(FileExists(d + "*.LOG"));
    EXPECT_TRUE(FileExists(d + "F?.*"));
    EXPECT_FALSE(FileExists(d + "F?X.*"));
    // A missing directory on the way, or an empty name, gives false rather than a failure.
    EXPECT_FALSE(FileExists(d + "missing/FD.LOG"));
    EXPECT_FALSE(FileExists(""));
    // The directory and the files made above go at the end, so a later run starts clean.
    fs::remove_all(dir);
}

TEST(FileExists, DosPatternTable) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"ZEBUTMP?.$$?", "ZEBUTMPF.$$S", true},
        {"ZEBUTMP?.$$?", "ZEBUTMP.$$$", true},
        {"ZEBUTMP?.$$?", "ZEBUTMPFF.$$S", false},
        {"*.*", "anything", true},
        {"A*", "ABC.TXT", false},  // "*" in the name part does not reach the extension
        {"A*.TXT", "ABC.TXT", true},
        {"???", "AB", true},
        {"?", "AB", false},
    };
    // The pattern and the name are printed with any failing case.
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    }
}

}  // namespace
}  // namespace zebu
