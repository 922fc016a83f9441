// The built zebu in a real pseudo-terminal: tmux runs a shell, the tests type real keys and read
// the screen back. They cover the report viewer, the -SN dialogue storing a name in a copy of
// the program, and the terminal left sane after Ctrl-C.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/process.h"

namespace zebu::testing {
namespace {

using namespace std::chrono_literals;

const std::string kPrompt = "zebu-test$";
const std::string kBuiltField = "P^Not Defined@^&^&^&^&^&^&^&^&^&^&^&^&^&^&^&";

std::string FindOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::vector<std::string> Lines(const std::string& text, const std::string& end = "\n") {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at = text.find(end); at != std::string::npos; at = text.find(end, start)) {
        lines.push_back(text.substr(start, at - start));
        start = at + end.size();
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// A tmux server of its own (its socket in the test's directory) with one 80 x 25 window that
// runs a plain shell.
class Terminal {
  public:
    explicit Terminal(const std::filesystem::path& directory)
        : tmux_(FindOnPath("tmux")),
          directory_(directory),
          socket_((directory / "tmux.sock").string()) {
        if (tmux_.empty()) throw std::runtime_error("tmux is needed for the terminal tests");
        Tmux({"-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-s", "t",
              "PS1='" + kPrompt + " ' exec sh"});
        WaitFor(
            [](const std::string& screen) { return screen.find(kPrompt) != std::string::npos; });
    }
    ~Terminal() { Tmux({"kill-server"}); }

    std::string Screen() { return Tmux({"capture-pane", "-p", "-t", "t"}); }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows = Lines(Screen());
        rows.resize(25);
        return rows;
    }
    void Keys(const std::vector<std::string>& keys) {
        std::vector<std::string> arguments{"send-keys", "-t", "t"};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        Tmux(arguments);
    }
    void Type(const std::string& text) { Tmux({"send-keys", "-t", "t", "-l", text}); }
    void Command(const std::string& line) {
        Type(line);
        Keys({"Enter"});
    }
    // A pane flag such as alternate_on or cursor_flag.
    std::string Flag(const std::string& name) {
        std::string value = Tmux({"display-message", "-p", "-t", "t", "#{" + name + "}"});
        return value.substr(0, value.find('\n'));
    }
    // Waits until `ready` holds for the screen; the screen text either way.
    std::string WaitFor(const std::function<bool(const std::string&)>& ready) {
        auto deadline = std::chrono::steady_clock::now() + 20s;
        std::string screen = Screen();
        while (!ready(screen) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
            screen = Screen();
        }
        return screen;
    }
    std::string WaitForText(const std::string& text) {
        return WaitFor([&](const std::string& s) { return s.find(text) != std::string::npos; });
    }
    std::string WaitForPrompts(size_t count) {
        return WaitFor([&](const std::string& s) { return Count(s, kPrompt) >= count; });
    }
    std::string WaitForTopRow(const std::string& start) {
        return WaitFor([&](const std::string& s) { return s.rfind(start, 0) == 0; });
    }

  private:
    std::string Tmux(const std::vector<std::string>& arguments) {
        std::vector<std::string> all{"-u", "-S", socket_};
        all.insert(all.end(), arguments.begin(), arguments.end());
        return RunProcess(tmux_, all, directory_, {{"LANG", "C.UTF-8"}}).out;
    }

    std::string tmux_;
    std::filesystem::path directory_;
    std::string socket_;
};

// The terminal's modes as `stty -a` prints them in the pane.
bool ModesAreSane(Terminal& terminal) {
    size_t prompts = Count(terminal.Screen(), kPrompt);
    terminal.Command(
        "stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e echo -e isig | tr '\\n' ' '; echo "
        ":modes");
    std::string screen = terminal.WaitFor([&](const std::string& s) {
        return s.find("isig icanon echo :modes") != std::string::npos ||
               Count(s, kPrompt) > prompts + 1;
    });
    return screen.find("isig icanon echo :modes") != std::string::npos;
}

// A report of 100 lines: "Line 001" ... with a box-drawing bar (0xB3) in column 76.
std::string HundredLineReport() {
    std::string report;
    for (int i = 1; i <= 100; ++i) {
        char number[8];
        std::snprintf(number, sizeof number, "%03d", i);
        std::string line = std::string("Line ") + number + " ";
        line.resize(75, '.');
        report += line + "\xB3\r\n";
    }
    return report;
}

std::string ReportRow(int number) {
    char text[16];
    std::snprintf(text, sizeof text, "Line %03d ", number);
    std::string row = text;
    row.resize(75, '.');
    return row + "│";
}

std::string Quoted(const std::string& path) {
    return "'" + path + "'";
}

TEST(ZebuTerminal, ViewerPagesThroughTheReportAndPutsTheTerminalBack) {
    TempDir dir;
    WriteFile(dir / "ZEBURpt.Txt", HundredLineReport());
    Terminal terminal(dir.path());
    terminal.Command("echo BEFORE-$((40+2))");
    terminal.WaitForPrompts(2);
    const std::vector<std::string> before = terminal.Rows();

    terminal.Command(Quoted(ZEBU_BINARY) + " -LL; echo STATUS=$?");
    terminal.WaitForTopRow("Line 001");
    EXPECT_EQ(terminal.Flag("alternate_on"), "1");
    EXPECT_EQ(terminal.Rows()[0], ReportRow(1));
    EXPECT_EQ(terminal.Rows()[23], ReportRow(24));

    terminal.Keys({"NPage", "NPage", "NPage"});
    terminal.WaitForTopRow("Line 073");
    terminal.Keys({"NPage"});
    terminal.WaitForTopRow("Line 097");
    std::vector<std::string> rows = terminal.Rows();
    EXPECT_EQ(rows[0], ReportRow(97));
    EXPECT_EQ(rows[3], ReportRow(100));
    for (int row = 4; row < 25; ++row)
        EXPECT_EQ(rows[static_cast<size_t>(row)], "") << "row " << row + 1;

    terminal.Keys({"Down"});  // the last row would leave the report: nothing changes
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(terminal.Rows()[0], ReportRow(97));
    terminal.Keys({"End"});
    terminal.WaitForTopRow("Line 077");
    EXPECT_EQ(terminal.Rows()[23], ReportRow(100));

    terminal.Keys({"Escape"});
    std::string after_screen =
        terminal.WaitForText("\nSTATUS=");  // the output, not the typed command
    std::vector<std::string> after = terminal.Rows();
    EXPECT_NE(after_screen.find("STATUS=0"), std::string::npos);
    EXPECT_EQ(after_screen.find("Line 0"), std::string::npos) << after_screen;
    // Every row shows what it showed before; the prompt row now also holds the command.
    size_t prompt_row = 0;
    for (size_t row = 0; row < before.size(); ++row) {
        if (before[row].rfind(kPrompt, 0) == 0) prompt_row = row;
    }
    for (size_t row = 0; row < prompt_row; ++row)
        EXPECT_EQ(after[row], before[row]) << "row " << row + 1;
    EXPECT_EQ(after[prompt_row],
              before[prompt_row] + " " + Quoted(ZEBU_BINARY) + " -LL; echo STATUS=$?");
    EXPECT_EQ(after[prompt_row + 1], "STATUS=0");
    EXPECT_EQ(terminal.Flag("alternate_on"), "0");
    EXPECT_EQ(terminal.Flag("cursor_flag"), "1");
    EXPECT_TRUE(ModesAreSane(terminal));
}

TEST(ZebuTerminal, CtrlCInTheViewerLeavesTheTerminalSane) {
    TempDir dir;
    WriteFile(dir / "ZEBURpt.Txt", HundredLineReport());
    Terminal terminal(dir.path());
    terminal.Command(Quoted(ZEBU_BINARY) + " -LL");
    terminal.WaitForTopRow("Line 001");
    terminal.Keys({"C-c"});
    std::string screen = terminal.WaitForPrompts(2);
    EXPECT_EQ(screen.find("Line 0"), std::string::npos);
    EXPECT_EQ(terminal.Flag("alternate_on"), "0");
    EXPECT_EQ(terminal.Flag("cursor_flag"), "1");
    EXPECT_TRUE(ModesAreSane(terminal));
}

// A copy of the built program in the test's directory, so that the build's own stays as built.
std::filesystem::path CopyOfZebu(const TempDir& dir) {
    std::filesystem::path copy = dir / "zebu";
    std::filesystem::copy_file(ZEBU_BINARY, copy);
    std::filesystem::permissions(copy, std::filesystem::perms(0755));
    return copy;
}

// Runs `program` in `dir` on a small log (without a terminal) and gives its report's third line.
std::string ReportThirdLine(const TempDir& dir, const std::filesystem::path& program) {
    WriteFile(dir / "FD.LOG",
              "----------  Thu 04 Jul 91, FrontDoor 2.02\r\n"
              "+  9:05:07  Calling 1:234/5 (Test Node)\r\n"
              "+  9:06:00  End of session\r\n");
    ProcessResult run = RunProcess(program.string(), {}, dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
    std::vector<std::string> report = Lines(ReadFile(dir / "ZEBURpt.Txt"), "\r\n");
    return report.size() >= 3 ? report[2] : "(no third line)";
}

std::string FirstField(const std::filesystem::path& program) {
    std::string bytes = ReadFile(program);
    size_t at = bytes.find("P^");
    return at == std::string::npos ? std::string() : bytes.substr(at, kBuiltField.size());
}

TEST(ZebuTerminal, BuiltProgramsFirstLeadInIsTheNameField) {
    EXPECT_EQ(FirstField(ZEBU_BINARY), kBuiltField);
}

TEST(ZebuTerminal, SystemNameStoredWithSnShowsInTheNextReport) {
    TempDir dir;
    std::filesystem::path copy = CopyOfZebu(dir);
    Terminal terminal(dir.path());
    terminal.Command("./zebu -SN");
    terminal.WaitForText("Your System Name:");
    terminal.Type("Night Owl BBS");
    terminal.Keys({"Enter"});
    terminal.WaitForText("OK?");
    terminal.Keys({"y"});
    std::string screen = terminal.WaitForText(" modified.");
    std::vector<std::string> rows = terminal.Rows();
    EXPECT_EQ(rows[10], "Your System Name:Night Owl BBS")
        << screen;  // the field starts on the label's blank
    EXPECT_EQ(rows[11], "OK?  Y");
    EXPECT_EQ(rows[13],
              "Update completed " + std::filesystem::canonical(copy).string() + " modified.");
    terminal.WaitForPrompts(1);  // the dialogue cleared the screen
    EXPECT_EQ(terminal.Flag("cursor_flag"), "1");
    EXPECT_EQ(std::filesystem::status(copy).permissions(), std::filesystem::perms(0755));

    EXPECT_EQ(FirstField(copy), "P^Night Owl BBS@^&^&^&^&^&^&^&^&^&^&^&^&^&^&");
    EXPECT_EQ(FirstField(ZEBU_BINARY), kBuiltField);

    // The copy, run on a small log, puts the name centred into the report's third line.
    EXPECT_EQ(ReportThirdLine(dir, copy), std::string(31, ' ') + "Night Owl BBS");
}

// The report's reading of the stored field: up to the first "@", none at all when the field
// holds "Not Defined", and a line of 37 blanks for the all-blank name.
TEST(ZebuTerminal, StoredNamesAsTheNextReportShowsThem) {
    struct Case {
        std::string typed;
        std::string third_line;
    };
    const std::vector<Case> cases = {
        {"Owls@Night", std::string(38 - 2 - 1, ' ') + "Owls"},
        {"Not Defined Yet", ""},
        {"", std::string(37, ' ')},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::filesystem::path copy = CopyOfZebu(dir);
        {
            Terminal terminal(dir.path());
            terminal.Command("./zebu -SN");
            terminal.WaitForText("Your System Name:");
            if (!c.typed.empty()) terminal.Type(c.typed);
            terminal.Keys({"Enter"});
            terminal.WaitForText("OK?");
            terminal.Keys({"Y"});
            terminal.WaitForText(" modified.");
        }
        EXPECT_EQ(ReportThirdLine(dir, copy), c.third_line) << "typed: " << c.typed;
    }
}

TEST(ZebuTerminal, CtrlCInTheDialogueChangesNothingAndLeavesTheTerminalSane) {
    TempDir dir;
    std::filesystem::path copy = CopyOfZebu(dir);
    const std::string original = ReadFile(copy);
    Terminal terminal(dir.path());
    terminal.Command("./zebu -SN");
    terminal.WaitForText("Your System Name:");
    terminal.Type("Half typed");
    terminal.Keys({"C-c"});
    terminal.WaitForPrompts(1);  // the dialogue cleared the screen
    EXPECT_EQ(terminal.Flag("alternate_on"), "0");
    EXPECT_EQ(terminal.Flag("cursor_flag"), "1");
    EXPECT_TRUE(ModesAreSane(terminal));
    EXPECT_TRUE(ReadFile(copy) == original) << "the program file was changed";
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2u) << "only the program and tmux's socket";
}

TEST(ZebuTerminal, EscAtTheNameAbortsWithItsMessage) {
    TempDir dir;
    std::filesystem::path copy = CopyOfZebu(dir);
    const std::string original = ReadFile(copy);
    Terminal terminal(dir.path());
    terminal.Command("./zebu -SN; echo STATUS=$?");
    terminal.WaitForText("Your System Name:");
    terminal.Type("Never stored");
    terminal.Keys({"Escape"});
    terminal.WaitForText("\nSTATUS=");  // the output, not the typed command
    std::vector<std::string> rows = terminal.Rows();
    EXPECT_EQ(rows[13], "Aborted - System Name not changed.");
    EXPECT_EQ(rows[14], "STATUS=0");
    EXPECT_TRUE(ReadFile(copy) == original);
}

TEST(ZebuPlainListing, WithoutATerminalTheReportIsCopiedUnchanged) {
    TempDir dir;
    const std::string report = HundredLineReport();
    WriteFile(dir / "ZEBURpt.Txt", report);
    ProcessResult listed = RunProcess(ZEBU_BINARY, {"-LL"}, dir.path());
    EXPECT_EQ(listed.exit_status, 0);
    EXPECT_TRUE(listed.out == report);
    EXPECT_EQ(listed.err, "");

    std::filesystem::path copy = CopyOfZebu(dir);
    ProcessResult configured = RunProcess(copy.string(), {"-SN"}, dir.path());
    EXPECT_EQ(configured.exit_status, 1);
    EXPECT_EQ(configured.out, "");
    EXPECT_NE(configured.err.find("terminal"), std::string::npos);
    EXPECT_EQ(FirstField(copy), kBuiltField);
}

}  // namespace
}  // namespace zebu::testing
