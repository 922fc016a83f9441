// The built zebu run with its output not on a terminal: plain text, no escape sequences, and
// the exit statuses a script relies on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "tests/process.h"

namespace zebu::testing {
namespace {

bool HasEscape(const std::string& text) {
    return text.find('\x1b') != std::string::npos;
}

TEST(ZebuPlain, HelpIsPlainTextWithStatusZero) {
    TempDir dir;
    ProcessResult r = RunProcess(ZEBU_BINARY, {"-h"}, dir.path());
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_FALSE(HasEscape(r.out));
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Zebutally - ZEBU Version 1.01e\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nUse:   ZEBU [<-switch>] [LOG=logfilename]\n"), std::string::npos);
    std::string rule;
    for (int i = 0; i < 79; ++i) rule += "─";
    EXPECT_NE(r.out.find("\n" + rule + "\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n LOG=  = Log path\\log filename.  Optional if FD.LOG in default "
                         "directory.\n"),
              std::string::npos);
    // The additions follow the help screen's closing rule, and a rule closes them.
    const size_t additions = r.out.find("\n" + rule + "\n FROM= = ");
    EXPECT_NE(additions, std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n --version = "), std::string::npos);
    EXPECT_EQ(r.out.substr(r.out.size() - rule.size() - 2), "\n" + rule + "\n");
}

TEST(ZebuPlain, MissingLogAndMissingReportFailWithTheirLines) {
    struct Case {
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {{}, "zebu: File not found\nzebu: Unable to locate file FD.LOG\n"},
        {{"LOG=/no/such/Dir/Fd.Log", "-D"},
         "zebu: File not found\nzebu: Unable to locate file /no/such/Dir/Fd.Log\n"},
        {{"-D", "LOG="}, "zebu: File not found\nzebu: Unable to locate file \n"},
        {{"-LL"}, "zebu: File not found\nzebu: Unable to locate file ZEBURPT.TXT\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        ProcessResult r = RunProcess(ZEBU_BINARY, c.arguments, dir.path());
        EXPECT_EQ(r.exit_status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(HasEscape(r.err));
    }
}

TEST(ZebuPlain, UnreadableLogGivesPermissionDenied) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    WriteFile(dir / "FD.LOG", "x\r\n");
    std::filesystem::permissions(dir / "FD.LOG", std::filesystem::perms::none);
    ProcessResult r = RunProcess(ZEBU_BINARY, {}, dir.path());
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "zebu: Permission denied\n");
}

TEST(ZebuPlain, LogThatCannotBeReadGivesItsFailure) {
    TempDir dir;
    // It exists, opens, and fails on the first read.
    ProcessResult r = RunProcess(ZEBU_BINARY, {"LOG=/proc/self/mem"}, dir.path());
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "zebu: Device I/O error: /proc/self/mem\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "ZEBURpt.Txt"));
}

TEST(ZebuPlain, ExampleLogGivesTheReportAndOneFinishedLine) {
    TempDir dir;
    std::filesystem::copy_file(std::string(ZEBU_EXAMPLES_DIR) + "/FD.LOG", dir / "FD.LOG");
    ProcessResult r = RunProcess(ZEBU_BINARY, {}, dir.path());
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.out, "Finished Output: ZEBURpt.Txt\n");
    EXPECT_EQ(r.err, "");
    std::string report = ReadFile(dir / "ZEBURpt.Txt");
    EXPECT_NE(report.find("ZEBU Version 1.01e\r\n"), std::string::npos);
    // The work files are gone; the report stays.
    for (const char* name : {"ZEBUTmp.$$$", "ZEBUTmpF.$$$", "ZEBUTmpU.$$$", "ZEBUTmpC.$$$",
                             "ZEBUTmp.$$S", "ZEBUTmpF.$$S", "ZEBUTmpU.$$S"}) {
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    }
}

TEST(ZebuPlain, ListingWithoutTerminalCopiesTheReport) {
    TempDir dir;
    std::string report = "\r\nline \xB3 one\r\nline two\r\n";
    WriteFile(dir / "ZEBURpt.Txt", report);
    ProcessResult r = RunProcess(ZEBU_BINARY, {"-LL"}, dir.path());
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, report);
}

// Command lines as a sysop types them: what each run read (the log its report names), what it
// wrote, and what a refused one left (the previous report, byte for byte, and nothing else).
TEST(ZebuCommandLine, PlainLogsUnknownSwitchesHelpAndVersion) {
    const std::string previous = "yesterday's report\r\n";
    const std::string hub_log = "srv/fido-hub/my-data/x-l dir/FD.LOG";
    const std::string unknown = " (zebu -H lists the switches)\n";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string err;
        std::string title;  // the report's log name; empty: the previous report stays
        bool out_is_start = false;
    } cases[] = {
        {{"logs/FD.LOG"}, 0, "Finished Output: ZEBURpt.Txt\n", "", "logs/FD.LOG"},
        {{hub_log}, 0, "Finished Output: ZEBURpt.Txt\n", "", hub_log},
        {{"a.log", "b.log"}, 0, "Finished Output: ZEBURpt.Txt\n", "", "a.log +1"},
        {{"LOG=a.log", "b.log"}, 0, "Finished Output: ZEBURpt.Txt\n", "", "a.log +1"},
        {{"-NHA", "-"}, 0, "Finished Output: ZEBURpt.Txt\n", "", "-"},
        {{"-V"}, 1, "", "zebu: unknown switch -V" + unknown, ""},
        {{"-v"}, 1, "", "zebu: unknown switch -v" + unknown, ""},
        {{"--verbose"}, 1, "", "zebu: unknown switch --verbose" + unknown, ""},
        {{"logs/FD.LOG", "-NAH"}, 1, "", "zebu: unknown switch -NAH" + unknown, ""},
        {{"-EXN", "2:"}, 1, "", "zebu: File not found\nzebu: Unable to locate file 2:\n", ""},
        {{"--help"}, 0, std::string(24, ' ') + "Zebutally - ZEBU Version 1.01e\n", "", "", true},
        {{"--version"}, 0, "zebu 1.01e (Linux release " ZEBU_RELEASE ")\n", "", ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string log = ReadFile(std::string(ZEBU_EXAMPLES_DIR) + "/FD.LOG");
        std::filesystem::create_directories(dir / "logs");
        std::filesystem::create_directories(dir / std::filesystem::path(hub_log).parent_path());
        for (const std::string& name :
             {std::string("logs/FD.LOG"), std::string("a.log"), std::string("b.log"), hub_log}) {
            WriteFile(dir / name, log);
        }
        WriteFile(dir / "ZEBURpt.Txt", previous);
        const std::vector<std::string> before = FileNames(dir.path());
        // Run by a shell with the log on standard input, for "-".
        std::vector<std::string> script{"-c", "exec \"$@\" <logs/FD.LOG", "sh", ZEBU_BINARY};
        script.insert(script.end(), c.arguments.begin(), c.arguments.end());
        ProcessResult r = RunProcess("/bin/sh", script, dir.path());
        const std::string what = ::testing::PrintToString(c.arguments);
        EXPECT_EQ(r.exit_status, c.status) << what << "\n" << r.err;
        if (c.out_is_start) {
            EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << what << "\n" << r.out;
        } else {
            EXPECT_EQ(r.out, c.out) << what;
        }
        EXPECT_EQ(r.err, c.err) << what;
        const std::string report = ReadFile(dir / "ZEBURpt.Txt");
        if (c.title.empty()) {
            EXPECT_EQ(report, previous) << what;
            EXPECT_EQ(FileNames(dir.path()), before) << what;
        } else {
            EXPECT_EQ(report.substr(0, 2 + c.title.size() + 1), "\r\n" + c.title + " ") << what;
            EXPECT_FALSE(std::filesystem::exists(dir / "ZEBURpt.Dat")) << what;  // no "-d"
        }
    }
}

// On a terminal that cannot take escape sequences (TERM=dumb, or no TERM) the program writes
// plain lines, as into a pipe; with a TERM it can draw on, it draws.
TEST(ZebuPlain, DumbTerminalGetsPlainLines) {
    TempDir dir;
    std::filesystem::copy_file(std::string(ZEBU_EXAMPLES_DIR) + "/FD.LOG", dir / "FD.LOG");
    struct Terminal {
        const char* name;
        std::map<std::string, std::string> set;
        std::vector<std::string> unset;
    } terminals[] = {{"TERM=dumb", {{"TERM", "dumb"}}, {}}, {"no TERM", {}, {"TERM"}}};
    for (const Terminal& t : terminals) {
        ProcessResult run = RunOnPseudoTerminal(ZEBU_BINARY, {}, dir.path(), t.set, t.unset);
        EXPECT_EQ(run.exit_status, 0) << t.name;
        EXPECT_EQ(run.out, "Finished Output: ZEBURpt.Txt\n") << t.name;

        ProcessResult missing =
            RunOnPseudoTerminal(ZEBU_BINARY, {"LOG=none.log"}, dir.path(), t.set, t.unset);
        EXPECT_EQ(missing.exit_status, 1) << t.name;
        EXPECT_EQ(missing.out, "zebu: File not found\nzebu: Unable to locate file none.log\n")
            << t.name;

        ProcessResult help = RunOnPseudoTerminal(ZEBU_BINARY, {"-H"}, dir.path(), t.set, t.unset);
        EXPECT_EQ(help.exit_status, 0) << t.name;
        EXPECT_NE(help.out.find("\nUse:   ZEBU [<-switch>] [LOG=logfilename]\n"), std::string::npos)
            << t.name;
        for (const ProcessResult* r : {&run, &missing, &help}) {
            EXPECT_FALSE(HasEscape(r->out)) << t.name << ": " << r->out;
            EXPECT_EQ(r->out.find('\a'), std::string::npos) << t.name;
        }
    }
    ProcessResult drawn = RunOnPseudoTerminal(ZEBU_BINARY, {"-H"}, dir.path(), {{"TERM", "xterm"}});
    EXPECT_TRUE(HasEscape(drawn.out));
    // A run that draws nothing (a version line, a refused command line) leaves only its line on
    // a terminal that could be drawn on, as in a pipe: no reset of what it never changed.
    for (const char* argument : {"--version", "-V"}) {
        ProcessResult quiet =
            RunOnPseudoTerminal(ZEBU_BINARY, {argument}, dir.path(), {{"TERM", "xterm"}});
        EXPECT_FALSE(HasEscape(quiet.out)) << argument << ": " << quiet.out;
    }
}

TEST(ZebuPlain, SystemNameNeedsATerminal) {
    TempDir dir;
    ProcessResult r = RunProcess(ZEBU_BINARY, {"-SN"}, dir.path());
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace zebu::testing
