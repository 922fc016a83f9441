// The built zebu in a real pseudo-terminal: tmux runs a shell, the tests type real keys and read
// the screen back. They cover the report viewer at several terminal sizes and through a resize,
// the -SN dialogue storing a name in a copy of the program, job control (a run in the
// background, Ctrl-Z and fg, SIGKILL), the error box left on the screen, and the terminal left
// sane after Ctrl-C.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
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

// A tmux server of its own (its socket in the test's directory) with one window, 80 x 25 unless
// told otherwise, that runs a plain shell.
class Terminal {
  public:
    explicit Terminal(const std::filesystem::path& directory, int columns = 80, int rows = 25)
        : tmux_(FindOnPath("tmux")),
          directory_(directory),
          socket_((directory / ("tmux" + std::to_string(++servers_) + ".sock")).string()),
          rows_(rows) {
        if (tmux_.empty()) throw std::runtime_error("tmux is needed for the terminal tests");
        Tmux({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(columns), "-y",
              std::to_string(rows), "-s", "t", "PS1='" + kPrompt + " ' exec sh"});
        WaitFor(
            [](const std::string& screen) { return screen.find(kPrompt) != std::string::npos; });
    }
    ~Terminal() { Tmux({"kill-server"}); }

    std::string Screen() { return Tmux({"capture-pane", "-p", "-t", "t"}); }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows = Lines(Screen());
        rows.resize(static_cast<size_t>(rows_));
        return rows;
    }
    void Resize(int columns, int rows) {
        Tmux({"resize-window", "-t", "t", "-x", std::to_string(columns), "-y",
              std::to_string(rows)});
        rows_ = rows;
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
    std::string socket_;  // a server of its own: the last one may still be on its way out
    int rows_;
    static inline int servers_ = 0;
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
        char number[16];
        std::snprintf(number, sizeof number, "%03d", i);
        std::string line = std::string("Line ") + number + " ";
        line.resize(75, '.');
        report += line + "\xB3\r\n";
    }
    return report;
}

std::string ReportRow(int number) {
    char text[24];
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

// Runs `program` in `dir` on a small log (without a terminal) and gives its report.
std::string SmallReport(const TempDir& dir, const std::filesystem::path& program,
                        const std::map<std::string, std::string>& environment = {}) {
    WriteFile(dir / "FD.LOG",
              "----------  Thu 04 Jul 91, FrontDoor 2.02\r\n"
              "+  9:05:07  Calling 1:234/5 (Test Node)\r\n"
              "+  9:06:00  End of session\r\n");
    ProcessResult run = RunProcess(program.string(), {}, dir.path(), environment);
    EXPECT_EQ(run.exit_status, 0) << run.out << run.err;
    return ReadFile(dir / "ZEBURpt.Txt");
}

// The third line of SmallReport: the system name's line.
std::string ReportThirdLine(const TempDir& dir, const std::filesystem::path& program,
                            const std::map<std::string, std::string>& environment = {}) {
    std::vector<std::string> report = Lines(SmallReport(dir, program, environment), "\r\n");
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

// Stores `typed` as the name of the copy of the program in `dir` through the -SN dialogue.
void StoreNameWithSn(const TempDir& dir, const std::string& typed) {
    Terminal terminal(dir.path());
    terminal.Command("./zebu -SN");
    terminal.WaitForText("Your System Name:");
    if (!typed.empty()) terminal.Type(typed);
    terminal.Keys({"Enter"});
    terminal.WaitForText("OK?");
    terminal.Keys({"Y"});
    terminal.WaitForText(" modified.");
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
        StoreNameWithSn(dir, c.typed);
        EXPECT_EQ(ReportThirdLine(dir, copy), c.third_line) << "typed: " << c.typed;
    }
}

// ZEBU_SYSTEM_NAME gives a run the report that the name stored with -SN gives, and stands in for
// a stored name without changing the program; set and empty, it means no name.
TEST(ZebuTerminal, SystemNameFromTheEnvironmentAsSnWouldStoreIt) {
    TempDir dir;
    std::filesystem::path copy = CopyOfZebu(dir);
    StoreNameWithSn(dir, "The Fido Factory");
    const std::string stored = SmallReport(dir, copy);
    EXPECT_EQ(Lines(stored, "\r\n")[2], std::string(29, ' ') + "The Fido Factory");
    const std::string from_environment =
        SmallReport(dir, ZEBU_BINARY, {{"ZEBU_SYSTEM_NAME", "The Fido Factory"}});
    EXPECT_TRUE(from_environment == stored) << from_environment;

    const std::string configured_program = ReadFile(copy);
    EXPECT_EQ(ReportThirdLine(dir, copy, {{"ZEBU_SYSTEM_NAME", "Night Owl BBS"}}),
              std::string(31, ' ') + "Night Owl BBS");
    EXPECT_EQ(ReportThirdLine(dir, copy, {{"ZEBU_SYSTEM_NAME", ""}}), "");
    EXPECT_TRUE(ReadFile(copy) == configured_program) << "the program file was changed";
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

// ---- the viewer on terminals of other sizes ----

// A report of 100 lines of 110 columns: "Line 001 " and dots, a bar (0xB3) in column 76, then
// dashes, so that a wide terminal shows more of every line.
std::string WideReport() {
    std::string report;
    for (int i = 1; i <= 100; ++i) {
        std::string line = ReportRow(i);
        line = line.substr(0, 75) + "\xB3" + std::string(34, '-');
        report += line + "\r\n";
    }
    return report;
}

// Report line `number` of WideReport as a terminal `columns` wide shows it.
std::string WideRow(int number, int columns) {
    std::string row = ReportRow(number).substr(0, static_cast<size_t>(std::min(columns, 75)));
    if (columns > 75) row += "│" + std::string(static_cast<size_t>(columns - 76), '-');
    return row;
}

// The whole screen of the viewer at `top`: report lines on every row but the last.
std::vector<std::string> WidePage(int top, int columns, int rows) {
    std::vector<std::string> page;
    for (int row = 1; row < rows; ++row) {
        int line = top + row - 1;
        page.push_back(line <= 100 ? WideRow(line, columns) : "");
    }
    page.push_back("");
    return page;
}

std::vector<std::string> RowsOf(const std::string& screen, int rows) {
    std::vector<std::string> lines = Lines(screen);
    lines.resize(static_cast<size_t>(rows));
    return lines;
}

// A page is the terminal's height less one row, as wide as the terminal, and follows a resize.
// Each step is a key (none for a resize alone) after which the page must start at `top`.
TEST(ZebuTerminal, ViewerFillsTheTerminalAndFollowsAResize) {
    struct Step {
        std::string key;
        int top;
        int resize_columns = 0, resize_rows = 0;
    };
    struct Case {
        const char* name;
        int columns, rows;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"100 x 40",
         100,
         40,
         {{"NPage", 40}, {"NPage", 79}, {"NPage", 62}, {"End", 62}, {"Home", 1}}},
        {"80 x 20", 80, 20, {{"NPage", 20}, {"NPage", 39}, {"End", 82}, {"Home", 1}}},
        {"80 x 20 resized to 80 x 30",
         80,
         20,
         {{"NPage", 20}, {"", 20, 80, 30}, {"NPage", 49}, {"End", 72}, {"Home", 1}}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "ZEBURpt.Txt", WideReport());
        Terminal terminal(dir.path(), c.columns, c.rows);
        terminal.Command(Quoted(ZEBU_BINARY) + " -LL; echo STATUS=$?");
        int columns = c.columns, rows = c.rows;
        std::vector<std::string> expected = WidePage(1, columns, rows);
        std::string screen =
            terminal.WaitFor([&](const std::string& s) { return RowsOf(s, rows) == expected; });
        EXPECT_EQ(RowsOf(screen, rows), expected) << c.name << ", the first page";
        for (const Step& step : c.steps) {
            if (step.resize_rows > 0) {
                columns = step.resize_columns;
                rows = step.resize_rows;
                terminal.Resize(columns, rows);
            }
            if (!step.key.empty()) terminal.Keys({step.key});
            expected = WidePage(step.top, columns, rows);
            screen =
                terminal.WaitFor([&](const std::string& s) { return RowsOf(s, rows) == expected; });
            EXPECT_EQ(RowsOf(screen, rows), expected)
                << c.name << ", after " << (step.key.empty() ? "the resize" : step.key);
        }
        terminal.Keys({"Escape"});
        EXPECT_NE(terminal.WaitForText("\nSTATUS=").find("\nSTATUS=0"), std::string::npos)
            << c.name;
        EXPECT_EQ(terminal.Flag("alternate_on"), "0") << c.name;
    }
}

// ---- job control: the background, Ctrl-Z and fg, SIGKILL ----

// Waits until `path` has content (a shell creates the file of a redirection before it writes).
bool WaitForFile(const std::filesystem::path& path) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    std::error_code no_file;
    while (std::filesystem::file_size(path, no_file) == 0 || no_file) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// The number that the shell printed after `label` ("STATUS=0"), once it is on the screen; empty
// when it did not come in time. The typed command shows "$?", never a digit, after the label.
std::string WaitForNumberAfter(Terminal& terminal, const std::string& label) {
    auto number_in = [&](const std::string& screen) {
        for (size_t at = screen.find(label); at != std::string::npos;
             at = screen.find(label, at + 1)) {
            size_t end = at + label.size();
            while (end < screen.size() && std::isdigit(static_cast<unsigned char>(screen[end])))
                ++end;
            if (end > at + label.size())
                return screen.substr(at + label.size(), end - at - label.size());
        }
        return std::string();
    };
    return number_in(terminal.WaitFor([&](const std::string& s) { return !number_in(s).empty(); }));
}

// The example log as a FIFO that a writer feeds in two parts: the first as soon as the program
// opens it, the rest only on Release. Meanwhile the program waits for its log, as it would for a
// log read from a slow pipe.
class SlowLog {
  public:
    explicit SlowLog(const std::filesystem::path& fifo) : fifo_(fifo) {
        if (::mkfifo(fifo.c_str(), 0600) != 0) throw std::runtime_error("no FIFO");
        ::signal(SIGPIPE, SIG_IGN);  // a killed reader must not end the test
        const std::string log = ReadFile(std::filesystem::path(ZEBU_EXAMPLES_DIR) / "FD.LOG");
        size_t half = log.find('\n', log.size() / 2) + 1;
        writer_ = std::thread(
            [this, first = log.substr(0, half), rest = log.substr(half)] { Feed(first, rest); });
    }
    ~SlowLog() {
        Release(false);
        writer_.join();
    }
    // Waits until the run reads the log and has its first half: from then on it waits for the
    // rest. False when that does not happen in time.
    bool WaitUntilRead() {
        std::unique_lock<std::mutex> lock(mutex_);
        return released_signal_.wait_for(lock, 20s, [this] { return first_sent_; });
    }
    // Lets the rest of the log follow (`send_rest`), or ends it where it stands.
    void Release(bool send_rest = true) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (released_) return;
        released_ = true;
        send_rest_ = send_rest;
        released_signal_.notify_all();
    }

  private:
    void Feed(const std::string& first, const std::string& rest) {
        int fd = -1;
        auto deadline = std::chrono::steady_clock::now() + 20s;
        while ((fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
            if (std::chrono::steady_clock::now() > deadline || IsReleased()) return;
            std::this_thread::sleep_for(10ms);  // no reader yet
        }
        ::fcntl(fd, F_SETFL, 0);
        WriteAllOf(fd, first);
        std::unique_lock<std::mutex> lock(mutex_);
        first_sent_ = true;
        released_signal_.notify_all();
        released_signal_.wait(lock, [this] { return released_; });
        if (send_rest_) WriteAllOf(fd, rest);
        ::close(fd);
    }
    bool IsReleased() {
        std::lock_guard<std::mutex> lock(mutex_);
        return released_;
    }
    static void WriteAllOf(int fd, const std::string& bytes) {
        for (size_t done = 0; done < bytes.size();) {
            ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }

    std::filesystem::path fifo_;
    std::thread writer_;
    std::mutex mutex_;
    std::condition_variable released_signal_;
    bool released_ = false;
    bool send_rest_ = false;
    bool first_sent_ = false;
};

// While a log is read before the scan can start (its first day header lies behind a slow pipe),
// the status line counts the bytes read; the scan's line then names the log it is reading.
TEST(ZebuTerminal, TheStatusLineShowsTheBytesReadAndTheLogBeingScanned) {
    TempDir dir;
    std::filesystem::copy_file(std::filesystem::path(ZEBU_EXAMPLES_DIR) / "FD.LOG",
                               dir / "FD2.LOG");
    Terminal terminal(dir.path());
    terminal.Command("(head -c 300000 /dev/zero; sleep 2; head -c 300000 /dev/zero; sleep 2) | " +
                     Quoted(ZEBU_BINARY) + " - FD2.LOG; echo STATUS=$?");
    std::string reading = terminal.WaitForText("Reading - :");
    EXPECT_NE(reading.find("Reading - : "), std::string::npos) << reading;
    EXPECT_NE(reading.find(" bytes"), std::string::npos) << reading;
    EXPECT_EQ(WaitForNumberAfter(terminal, "STATUS="), "0");
    const std::vector<std::string> rows = terminal.Rows();
    EXPECT_EQ(rows[11].substr(0, 32), std::string(14, ' ') + "Scanning FD2.LOG :")
        << terminal.Screen();
    EXPECT_EQ(terminal.Screen().find("Reading"), std::string::npos);
}

// Started with "&" from an interactive shell, a plain run never touches the terminal's modes (a
// background process that did would be stopped by the terminal) and runs to its end.
TEST(ZebuJobControl, ARunInTheBackgroundRunsToItsEnd) {
    TempDir dir;
    std::filesystem::copy_file(std::filesystem::path(ZEBU_EXAMPLES_DIR) / "FD.LOG", dir / "FD.LOG");
    Terminal terminal(dir.path());
    terminal.Command("stty -g > modes.before");
    ASSERT_TRUE(WaitForFile(dir / "modes.before"));
    terminal.Command(Quoted(ZEBU_BINARY) + " & wait $!; echo WAITED=$?; stty -g > modes.after");
    EXPECT_EQ(WaitForNumberAfter(terminal, "WAITED="), "0") << terminal.Screen();
    ASSERT_TRUE(WaitForFile(dir / "modes.after"));
    EXPECT_TRUE(std::filesystem::exists(dir / "ZEBURpt.Txt"));
    EXPECT_EQ(ReadFile(dir / "modes.after"), ReadFile(dir / "modes.before"));
    EXPECT_TRUE(ModesAreSane(terminal));
}

// Ctrl-Z stops a run that waits for its log with the terminal put back; after fg the run goes on
// to its end and the whole screen is drawn again (the shell's lines are gone).
TEST(ZebuJobControl, CtrlZStopsARunAndFgRedrawsItsScreen) {
    TempDir dir;
    SlowLog log(dir / "slow.log");
    Terminal terminal(dir.path());
    terminal.Command(Quoted(ZEBU_BINARY) + " LOG=slow.log");
    terminal.WaitForText("Zebutally");
    ASSERT_TRUE(log.WaitUntilRead());  // stopped before it opens the log, it would never get it
    terminal.Keys({"C-z"});
    std::string stopped = terminal.WaitForText("Stopped");
    ASSERT_NE(stopped.find("Stopped"), std::string::npos) << stopped;
    EXPECT_EQ(terminal.Flag("cursor_flag"), "1");
    EXPECT_TRUE(ModesAreSane(terminal));

    log.Release();
    terminal.Command("fg; echo FG=$?");  // the exit status of the continued run
    EXPECT_EQ(WaitForNumberAfter(terminal, "FG="), "0");
    std::string screen = terminal.Screen();
    EXPECT_EQ(screen.find("Stopped"), std::string::npos) << screen;
    EXPECT_NE(terminal.Rows()[0].find("Zebutally"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Finished Output: ZEBURpt.Txt"), std::string::npos) << screen;
    EXPECT_TRUE(std::filesystem::exists(dir / "ZEBURpt.Txt"));
    EXPECT_TRUE(ModesAreSane(terminal));
}

// Ctrl-Z in the viewer leaves the alternate screen and raw mode; fg takes both up again and
// shows the page at once, and the keys page on.
TEST(ZebuJobControl, CtrlZInTheViewerAndBack) {
    TempDir dir;
    WriteFile(dir / "ZEBURpt.Txt", HundredLineReport());
    Terminal terminal(dir.path());
    terminal.Command(Quoted(ZEBU_BINARY) + " -LL");
    terminal.WaitForTopRow("Line 001");
    terminal.Keys({"NPage"});
    terminal.WaitForTopRow("Line 025");
    terminal.Keys({"C-z"});
    std::string stopped = terminal.WaitForText("Stopped");
    ASSERT_NE(stopped.find("Stopped"), std::string::npos) << stopped;
    EXPECT_EQ(stopped.find("Line 0"), std::string::npos) << "the normal screen shows";
    EXPECT_EQ(terminal.Flag("alternate_on"), "0");
    EXPECT_EQ(terminal.Flag("cursor_flag"), "1");
    EXPECT_TRUE(ModesAreSane(terminal));

    terminal.Command("fg; echo FG=$?");
    terminal.WaitForTopRow("Line 025");
    EXPECT_EQ(terminal.Flag("alternate_on"), "1");
    EXPECT_EQ(terminal.Rows()[23], ReportRow(48));
    terminal.Keys({"NPage"});  // an escape sequence: read only in raw mode
    EXPECT_EQ(terminal.WaitForTopRow("Line 049").rfind("Line 049", 0), 0u);
    terminal.Keys({"Escape"});
    EXPECT_EQ(WaitForNumberAfter(terminal, "FG="), "0");
    EXPECT_EQ(terminal.Flag("alternate_on"), "0");
    EXPECT_TRUE(ModesAreSane(terminal));
}

// Ctrl-Z in the -SN dialogue stops it with the terminal's modes put back; after fg the dialogue
// is drawn again and goes on where it was.
TEST(ZebuJobControl, CtrlZInTheNameDialogueAndBack) {
    TempDir dir;
    std::filesystem::path copy = CopyOfZebu(dir);
    Terminal terminal(dir.path());
    terminal.Command("./zebu -SN");
    terminal.WaitForText("Your System Name:");
    terminal.Type("Night");
    terminal.WaitForText("Your System Name:Night");
    terminal.Keys({"C-z"});
    std::string stopped = terminal.WaitForText("Stopped");
    ASSERT_NE(stopped.find("Stopped"), std::string::npos) << stopped;
    EXPECT_TRUE(ModesAreSane(terminal));

    terminal.Command("fg");
    std::string screen = terminal.WaitFor([](const std::string& s) {
        return s.find("Stopped") == std::string::npos &&
               s.find("Your System Name:Night") != std::string::npos;
    });
    EXPECT_EQ(screen.find("Stopped"), std::string::npos) << screen;
    EXPECT_EQ(terminal.Rows()[10], "Your System Name:Night");
    terminal.Type(" Owl");
    terminal.Keys({"Enter"});
    terminal.WaitForText("OK?");
    terminal.Keys({"y"});
    terminal.WaitForText(" modified.");
    EXPECT_EQ(FirstField(copy), "P^Night Owl@d@" + kBuiltField.substr(14));
    terminal.WaitForPrompts(1);
    EXPECT_TRUE(ModesAreSane(terminal));
}

// A plain run reads no key, so SIGKILL leaves the terminal's modes as they were.
TEST(ZebuJobControl, SigkillOfAPlainRunLeavesTheModes) {
    TempDir dir;
    SlowLog log(dir / "slow.log");
    Terminal terminal(dir.path());
    terminal.Command("stty -g > modes.before");
    ASSERT_TRUE(WaitForFile(dir / "modes.before"));
    terminal.Command("sh -c \"echo \\$\\$ > zebu.pid; exec " + Quoted(ZEBU_BINARY) +
                     " LOG=slow.log\"; echo STATUS=$?");
    terminal.WaitForText("Zebutally");
    ASSERT_TRUE(WaitForFile(dir / "zebu.pid"));
    pid_t pid = std::stoi(ReadFile(dir / "zebu.pid"));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    EXPECT_EQ(WaitForNumberAfter(terminal, "STATUS="), std::to_string(128 + SIGKILL));
    terminal.Command("stty -g > modes.after");
    ASSERT_TRUE(WaitForFile(dir / "modes.after"));
    EXPECT_EQ(ReadFile(dir / "modes.after"), ReadFile(dir / "modes.before"));
}

// The viewer also leaves on q and Q, as pagers do.
TEST(ZebuTerminal, ViewerLeavesOnQ) {
    for (const std::string key : {"q", "Q"}) {
        TempDir dir;
        WriteFile(dir / "ZEBURpt.Txt", HundredLineReport());
        Terminal terminal(dir.path());
        terminal.Command(Quoted(ZEBU_BINARY) + " -LL; echo STATUS=$?");
        terminal.WaitForTopRow("Line 001");
        terminal.Type(key);
        EXPECT_EQ(WaitForNumberAfter(terminal, "STATUS="), "0") << key;
        EXPECT_EQ(terminal.Flag("alternate_on"), "0") << key;
        EXPECT_EQ(terminal.Screen().find("Line 0"), std::string::npos) << key;
    }
}

// ---- the error box stays on the screen ----

// A failure of a run that drew on the alternate screen (-L) shows its box on the normal screen,
// where it stays after the program has ended.
TEST(ZebuTerminal, ErrorBoxStaysAfterTheProgramEnds) {
    struct Case {
        const char* name;
        std::string command;  // after the program's path
        std::string message;
        std::string line_below;
    };
    TempDir dir;
    std::filesystem::create_directory(dir / "bin");
    const std::filesystem::path fake_sort = std::filesystem::absolute(dir / "bin" / "sort");
    WriteFile(fake_sort, "#!/bin/sh\nexit 0\n");  // sorts nothing, writes nothing
    std::filesystem::permissions(fake_sort, std::filesystem::perms(0755));
    std::filesystem::copy_file(std::filesystem::path(ZEBU_EXAMPLES_DIR) / "FD.LOG", dir / "FD.LOG");
    const std::vector<Case> cases = {
        {"missing log", " -L LOG=missing", "File not found", "Unable to locate file missing"},
        {"a sort that writes nothing", " -L", "Out of DATA",
         "Sort file ZEBUTMP.$$S is Nul (Zero length). Deleting File"},
    };
    for (const Case& c : cases) {
        Terminal terminal(dir.path());
        terminal.Command("PATH=" + Quoted(fake_sort.parent_path().string()) + " " +
                         Quoted(ZEBU_BINARY) + c.command + "; echo STATUS=$?");
        EXPECT_EQ(WaitForNumberAfter(terminal, "STATUS="), "1") << c.name;
        std::vector<std::string> rows = terminal.Rows();
        std::string screen = terminal.Screen();
        EXPECT_EQ(terminal.Flag("alternate_on"), "0") << c.name;
        EXPECT_NE(rows[5].find("Darn.  I think we just blew it!"), std::string::npos)
            << c.name << "\n"
            << screen;
        EXPECT_NE(rows[9].find("* ERROR *"), std::string::npos) << c.name << "\n" << screen;
        EXPECT_NE(rows[10].find(c.message), std::string::npos) << c.name << "\n" << screen;
        EXPECT_NE(screen.find(c.line_below), std::string::npos) << c.name << "\n" << screen;
    }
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
