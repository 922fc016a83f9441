#include "console/terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>

#include "console/cp437.h"
#include "console/test_pty.h"

namespace zebu {
namespace {

// Captures what the mirror writes, through a memory file standing in for the terminal.
class Capture {
  public:
    Capture() : fd_(::memfd_create("terminal", 0)) {}
    ~Capture() { ::close(fd_); }
    int fd() const { return fd_; }
    std::string Take() {
        off_t size = ::lseek(fd_, 0, SEEK_END);
        std::string bytes(static_cast<size_t>(size), '\0');
        ssize_t read = ::pread(fd_, bytes.data(), bytes.size(), 0);
        bytes.resize(read > 0 ? static_cast<size_t>(read) : 0);
        if (::ftruncate(fd_, 0) != 0) bytes += "<not emptied>";
        ::lseek(fd_, 0, SEEK_SET);
        return bytes;
    }

  private:
    int fd_;
};

// True when every control byte in `bytes` starts an escape sequence.
bool OnlyEscapeSequences(const std::string& bytes) {
    for (unsigned char c : bytes) {
        if (c < 0x20 && c != 0x1B) return false;
        if (c == 0x7F) return false;
    }
    return true;
}

TEST(TerminalType, DumbOrNoneIsNotDrawnOn) {
    struct Case {
        const char* term;
        bool drawn_on;
    } cases[] = {
        {nullptr, false}, {"", false},      {"dumb", false},         {"xterm", true},
        {"linux", true},  {"screen", true}, {"tmux-256color", true}, {"dumb-emacs", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TerminalTypeCanBeDrawnOn(c.term), c.drawn_on) << (c.term ? c.term : "(unset)");
    }
}

TEST(TerminalMirror, DrawsControlBytesAsGlyphsNeverRaw) {
    Capture terminal;
    TerminalMirror mirror(terminal.fd());
    Screen s;
    s.MoveCursor(2, 1);
    s.Write(std::string("\x07\x1B[2J\x0D\x0A\x9B\x00\x7F", 9));
    mirror.Present(s);
    std::string out = terminal.Take();
    EXPECT_TRUE(OnlyEscapeSequences(out));
    EXPECT_NE(out.find(std::string(Cp437Glyph(0x07))), std::string::npos);  // the bell's glyph
    EXPECT_NE(out.find(std::string(Cp437Glyph(0x1B))), std::string::npos);
    EXPECT_NE(out.find(std::string(Cp437Glyph(0x9B))), std::string::npos);  // not a C1 CSI
    RestoreTerminal();
}

TEST(TerminalMirror, DrawsOnlyWhatChanged) {
    Capture terminal;
    TerminalMirror mirror(terminal.fd());
    Screen s;
    mirror.Present(s);
    terminal.Take();
    s.MoveCursor(5, 10);
    s.SetColors(14, 4);
    s.Write("Q");
    mirror.Present(s);
    std::string out = terminal.Take();
    EXPECT_NE(out.find("\x1b[5;10H"), std::string::npos);
    EXPECT_NE(out.find(AttributeSequence(0x4E) + "Q"), std::string::npos);
    EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
    RestoreTerminal();
}

// A model filled with "x", so that the drawn cells can be counted in the output.
Screen FilledScreen(int rows, int columns) {
    Screen s;
    s.Resize(rows, columns);
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) s.Put(row, column, Cell{'x', 0x07});
    }
    return s;
}

// The largest row and column that the output's cursor movements name.
std::pair<int, int> FarthestMove(const std::string& out) {
    static const std::regex move(R"(\x1b\[(\d+);(\d+)H)");
    int rows = 0, columns = 0;
    for (std::sregex_iterator it(out.begin(), out.end(), move), end; it != end; ++it) {
        rows = std::max(rows, std::stoi((*it)[1]));
        columns = std::max(columns, std::stoi((*it)[2]));
    }
    return {rows, columns};
}

TEST(TerminalMirror, DrawsAModelOfAnySizeAsFarAsTheTerminalReaches) {
    struct Case {
        int model_rows, model_columns, terminal_rows, terminal_columns;
    };
    const std::vector<Case> cases = {
        {40, 100, 25, 80},  // the model is larger: cut at the terminal's edges
        {25, 80, 40, 100},  // the terminal is larger: only the model's cells
        {20, 60, 25, 80},
        {25, 80, 20, 60},
    };
    for (const Case& c : cases) {
        const std::string name =
            std::to_string(c.model_rows) + "x" + std::to_string(c.model_columns) + " on " +
            std::to_string(c.terminal_rows) + "x" + std::to_string(c.terminal_columns);
        testing::PseudoTerminal terminal(c.terminal_rows, c.terminal_columns);
        TerminalMirror mirror(terminal.fd());
        Screen s = FilledScreen(c.model_rows, c.model_columns);
        s.MoveCursor(c.model_rows, c.model_columns);
        mirror.Present(s);
        std::string out = terminal.TakeOutput();
        const int rows = std::min(c.model_rows, c.terminal_rows);
        const int columns = std::min(c.model_columns, c.terminal_columns);
        EXPECT_EQ(std::count(out.begin(), out.end(), 'x'), rows * columns) << name;
        EXPECT_EQ(FarthestMove(out), std::make_pair(rows, columns)) << name;
    }
    RestoreTerminal();
}

// After a resize of the terminal, or a continue after a stop, the terminal's content is unknown:
// the next Present clears it and draws every cell, and the event wakes a wait for keys.
TEST(TerminalMirror, DrawsEverythingAgainAfterAResizeOrAContinue) {
    testing::PseudoTerminal terminal(25, 80);
    TerminalMirror mirror(terminal.fd());
    Screen s = FilledScreen(25, 80);
    mirror.Present(s);
    terminal.TakeOutput();
    mirror.Present(s);
    const std::string unchanged = terminal.TakeOutput();
    EXPECT_EQ(std::count(unchanged.begin(), unchanged.end(), 'x'), 0);
    for (int signal_number : {SIGWINCH, SIGCONT}) {
        DrainTerminalEvents();
        const int events = TerminalEventCount();
        ::raise(signal_number);
        EXPECT_EQ(TerminalEventCount(), events + 1) << signal_number;
        pollfd wait{TerminalEventFd(), POLLIN, 0};
        EXPECT_EQ(::poll(&wait, 1, 0), 1) << signal_number;
        mirror.Present(s);
        std::string out = terminal.TakeOutput();
        EXPECT_NE(out.find("\x1b[2J"), std::string::npos) << signal_number;
        EXPECT_EQ(std::count(out.begin(), out.end(), 'x'), 25 * 80) << signal_number;
    }
    RestoreTerminal();
}

// Raw mode lasts as long as its object, and keeps Ctrl-C and Ctrl-Z working.
TEST(RawMode, ChangesTheModesForItsLifetimeOnly) {
    testing::PseudoTerminal terminal(25, 80);
    termios before{};
    ASSERT_EQ(::tcgetattr(terminal.fd(), &before), 0);
    {
        RawMode raw(terminal.fd());
        termios during{};
        ASSERT_EQ(::tcgetattr(terminal.fd(), &during), 0);
        EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
        EXPECT_NE(during.c_lflag & ISIG, 0u);
        EXPECT_EQ(during.c_cc[VSUSP], before.c_cc[VSUSP]) << "Ctrl-Z stops the program";
        EXPECT_EQ(during.c_cc[VINTR], before.c_cc[VINTR]);
    }
    termios after{};
    ASSERT_EQ(::tcgetattr(terminal.fd(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(std::memcmp(after.c_cc, before.c_cc, sizeof after.c_cc), 0);
}

TEST(TerminalMirror, MapsPcColoursToAnsiColours) {
    EXPECT_EQ(AttributeSequence(0x07), "\x1b[0;37;40m");  // light grey on black
    EXPECT_EQ(AttributeSequence(0x4C), "\x1b[0;91;41m");  // light red on red
    EXPECT_EQ(AttributeSequence(0x1E), "\x1b[0;93;44m");  // yellow on blue
    EXPECT_EQ(AttributeSequence(0x70), "\x1b[0;30;47m");  // black on light grey
}

TEST(Cp437, GlyphsRoundTripThroughUnicode) {
    EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "╔═╗");
    EXPECT_EQ(Cp437ToUtf8("a\x01"), "a☺");
    EXPECT_EQ(UnicodeToCp437(U'é'), 0x82);
    EXPECT_EQ(UnicodeToCp437(U'░'), 0xB0);
    EXPECT_EQ(UnicodeToCp437(U'A'), 'A');
    EXPECT_EQ(UnicodeToCp437(U'€'), -1);
    EXPECT_EQ(Utf8ToCp437("╔═╗ a€"), "\xC9\xCD\xBB a?");
}

}  // namespace
}  // namespace zebu
