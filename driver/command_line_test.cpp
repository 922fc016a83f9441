#include "driver/command_line.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zebu {
namespace {

RunSettings SettingsFor(const std::vector<std::string>& arguments, RunAction* action = nullptr) {
    RunSettings settings;
    settings.CommandTail = CommandTailFromArguments(arguments, true);
    settings.TypedTail = CommandTailFromArguments(arguments, false);
    RunAction a = ReadSwitches(settings);
    if (action != nullptr) *action = a;
    return settings;
}

TEST(CommandTail, JoinsTheArgumentsAndUpperCasesLettersOnly) {
    EXPECT_EQ(CommandTailFromArguments({"  -d", "log=/var/Fido/fd.log", "\xE9"}, true),
              "-D LOG=/VAR/FIDO/FD.LOG \xE9");
    EXPECT_EQ(CommandTailFromArguments({"-h", "x\ry"}, false), "-h x");
    EXPECT_EQ(CommandTailFromArguments({"a ", ""}, true), "A  ");  // trailing blanks stay
    EXPECT_EQ(CommandTailFromArguments({}, true), "");
}

TEST(Switches, TestedInTheirOrder) {
    struct Case {
        std::vector<std::string> arguments;
        RunAction action;
    } cases[] = {
        {{}, RunAction::Analyse},
        {{"-SN", "-H"}, RunAction::ConfigureSystemName},
        {{"-h", "-LL"}, RunAction::ShowHelp},
        {{"-LL", "-D"}, RunAction::ListLastReport},
        {{"-ll"}, RunAction::ListLastReport},
        {{"-D", "-L"}, RunAction::Analyse},
    };
    for (const auto& c : cases) {
        RunAction action;
        SettingsFor(c.arguments, &action);
        EXPECT_EQ(action, c.action) << ::testing::PrintToString(c.arguments);
    }
}

TEST(Switches, AreFoundAnywhereInTheTail) {
    RunSettings defaults = SettingsFor({});
    EXPECT_EQ(defaults.LogNames.front(), "FD.LOG");
    EXPECT_FALSE(defaults.MakeDataFile);
    EXPECT_FALSE(defaults.ListReport);
    EXPECT_TRUE(defaults.DeleteWorkFiles);
    EXPECT_EQ(defaults.BarText, '\xB3');

    RunSettings all = SettingsFor({"-nha-ktf", "-d"});
    EXPECT_EQ(all.Style, BoxStyle::Plain);
    EXPECT_EQ(all.BarText, '|');
    EXPECT_FALSE(all.DeleteWorkFiles);
    EXPECT_TRUE(all.MakeDataFile);
}

TEST(Switches, AreNotLookedForInTheLogName) {
    struct Case {
        std::vector<std::string> arguments;
        std::string log_name;
    } cases[] = {
        {{"LOG=/srv/fido-hub/FD.LOG"}, "/srv/fido-hub/FD.LOG"},
        {{"LOG=/srv/fido-data/fd.log"}, "/srv/fido-data/fd.log"},
        {{"LOG=my-logs/fd.log"}, "my-logs/fd.log"},
        {{"LOG=C:\\FD-DATA\\FD.LOG"}, "C:\\FD-DATA\\FD.LOG"},
        {{"LOG=/x-sn/-ll/-ktf-nha/fd.log"}, "/x-sn/-ll/-ktf-nha/fd.log"},
        {{"log=/a-exn,1:2/-sup,x/fd.log"}, "/a-exn,1:2/-sup,x/fd.log"},
        // Only the first LOG= is the name; a second one is an ordinary word.
        {{"LOG=/a-d/fd.log", "LOG=/b/fd.log"}, "/a-d/fd.log"},
    };
    for (const auto& c : cases) {
        RunAction action;
        RunSettings s = SettingsFor(c.arguments, &action);
        const std::string what = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(action, RunAction::Analyse) << what;
        EXPECT_EQ(s.LogNames.front(), c.log_name) << what;
        EXPECT_FALSE(s.MakeDataFile) << what;
        EXPECT_FALSE(s.ListReport) << what;
        EXPECT_EQ(s.Style, BoxStyle::HighAscii) << what;
        EXPECT_TRUE(s.DeleteWorkFiles) << what;
        EXPECT_EQ(s.ExclusionCount, 0) << what;
        EXPECT_EQ(s.SuppressCount, 0) << what;
    }

    // Everywhere else a switch still counts, before the name, after it, or glued to it.
    RunSettings around = SettingsFor({"-d", "LOG=/srv/fido-hub/fd.log", "-exn,2:", "-sup,.tic"});
    EXPECT_TRUE(around.MakeDataFile);
    EXPECT_EQ(around.ExclusionCount, 1);
    EXPECT_EQ(around.ExclusionList[0], "2:");
    EXPECT_EQ(around.SuppressCount, 1);
    EXPECT_EQ(around.LogNames.front(), "/srv/fido-hub/fd.log");
    RunSettings glued = SettingsFor({"-nhaLOG=/a-d/fd.log"});
    EXPECT_EQ(glued.Style, BoxStyle::Plain);
    EXPECT_FALSE(glued.MakeDataFile);
    EXPECT_EQ(glued.LogNames.front(), "/a-d/fd.log");
    RunAction action;
    SettingsFor({"LOG=/srv/fido-hub/fd.log", "-h"}, &action);
    EXPECT_EQ(action, RunAction::ShowHelp);
}

TEST(Switches, LogNameIsCutAsTyped) {
    struct Case {
        std::vector<std::string> arguments;
        std::string log_name;
    } cases[] = {
        {{"-lOg=/var/Fido/fd.log"}, "/var/Fido/fd.log"},
        {{"LOG=a.log", "LOG=b.log"}, "a.log"},
        {{"-D", "log=x.log", "-KTF"}, "x.log"},
        {{"-D", "LOG="}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SettingsFor(c.arguments).LogNames.front(), c.log_name);
}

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
        EXPECT_EQ(ParseFragmentList(c.tail, "-EXN", list), c.count) << c.tail;
        for (size_t i = 0; i < c.entries.size(); ++i) EXPECT_EQ(list[i], c.entries[i]) << c.tail;
    }
    RunSettings s = SettingsFor({"-sup,.req,.tic", "-exn,2:"});
    EXPECT_EQ(s.SuppressCount, 2);
    EXPECT_EQ(s.SuppressList[1], ".TIC");
    EXPECT_EQ(s.ExclusionCount, 1);
}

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

    FragmentList list{};
    EXPECT_EQ(LastUsedEntry(list, 10), 0);
    list[2] = "x";
    list[6] = "y";
    EXPECT_EQ(LastUsedEntry(list, 10), 7);
    EXPECT_EQ(LastUsedEntry(list, 5), 3);
}

TEST(FileExists, MatchesFilesWithDosWildcards) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("zebu_exists_" + std::to_string(::getpid()));
    fs::create_directories(dir / "sub.dir");
    std::ofstream(dir / "ZEBUTmp.$$$") << "x";
    std::ofstream(dir / "FD.LOG") << "x";
    std::string d = dir.string() + "/";
    EXPECT_TRUE(FileExists(d + "FD.LOG"));
    EXPECT_FALSE(FileExists(d + "fd.log"));   // Linux names tell the cases apart
    EXPECT_FALSE(FileExists(d + "sub.dir"));  // directories do not count
    EXPECT_FALSE(FileExists(d + "sub.*"));
    EXPECT_TRUE(FileExists(d + "ZEBUTmp?.$$?"));  // "?" at the end of a part matches nothing
    EXPECT_TRUE(FileExists(d + "*.LOG"));
    EXPECT_TRUE(FileExists(d + "F?.*"));
    EXPECT_FALSE(FileExists(d + "F?X.*"));
    EXPECT_FALSE(FileExists(d + "missing/FD.LOG"));
    EXPECT_FALSE(FileExists(""));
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
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
    }
}

}  // namespace
}  // namespace zebu
