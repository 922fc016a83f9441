#include "console/terminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/cp437.h"
#include "text/exit_cleanup.h"

namespace zebu {

namespace {

// What the signal handlers need to put the terminal back. A signal handler can only reach
// state of this kind, so it lives here, and nowhere else in the program.
struct TerminalGuardState {
    int fd = -1;      // the terminal drawn on
    int raw_fd = -1;  // the terminal keys are read from
    bool installed = false;
    volatile sig_atomic_t alternate = 0;
    volatile sig_atomic_t raw = 0;
    termios saved{};
};
TerminalGuardState guard;

constexpr char kResetSequence[] = "\x1b[0m\x1b[?25h\x1b[0 q";
constexpr char kLeaveAlternate[] = "\x1b[?1049l";

void WriteQuietly(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Only async-signal-safe calls: write, tcsetattr.
void RestoreFromAnyContext() {
    if (guard.raw) {
        ::tcsetattr(guard.raw_fd, TCSANOW, &guard.saved);
        guard.raw = 0;
    }
    if (guard.fd < 0) return;
    WriteQuietly(guard.fd, kResetSequence, sizeof kResetSequence - 1);
    if (guard.alternate) {
        WriteQuietly(guard.fd, kLeaveAlternate, sizeof kLeaveAlternate - 1);
        guard.alternate = 0;
    }
}

void InstallGuard(int fd) {
    if (fd >= 0) guard.fd = fd;
    if (guard.installed) return;
    guard.installed = true;
    // The terminating signals put the terminal back first, then the run's files are cleaned up.
    InstallTerminatingSignalHandlers(RestoreFromAnyContext);
    std::atexit([] { RestoreFromAnyContext(); });
}

// PC colour numbers in ANSI order: PC 1 is blue, ANSI 1 is red.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string MoveTo(int row, int column) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

void TerminalSize(int fd, int& rows, int& columns) {
    winsize size{};
    rows = kScreenRows;
    columns = kScreenColumns;
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows = std::min<int>(rows, size.ws_row);
        columns = std::min<int>(columns, size.ws_col);
    }
}

}  // namespace

std::string AttributeSequence(uint8_t attribute) {
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    int fg_code = foreground < 8 ? 30 + kAnsiOfPc[foreground] : 90 + kAnsiOfPc[foreground - 8];
    int bg_code = 40 + kAnsiOfPc[background];
    return "\x1b[0;" + std::to_string(fg_code) + ";" + std::to_string(bg_code) + "m";
}

TerminalMirror::TerminalMirror(int fd) : fd_(fd) {
    InstallGuard(fd);
}

TerminalMirror::~TerminalMirror() {
    RestoreTerminal();
}

void TerminalMirror::Emit(const std::string& bytes) {
    WriteQuietly(fd_, bytes.data(), bytes.size());
}

void TerminalMirror::Present(const Screen& screen) {
    std::string out;
    if (screen.ClearCount() != clears_seen_) {
        clears_seen_ = screen.ClearCount();
        out += "\x1b[0m\x1b[2J";
        valid_ = false;
    }
    int rows, columns;
    TerminalSize(fd_, rows, columns);
    out += "\x1b[?25l";  // no cursor flicker while cells are drawn
    int at_row = -1, at_column = -1;
    int attribute = -1;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const Cell& cell = screen.At(row, column);
            Cell& shown = shown_[row - 1][column - 1];
            if (valid_ && cell == shown) continue;
            if (row != at_row || column != at_column) out += MoveTo(row, column);
            if (cell.attribute != attribute) {
                attribute = cell.attribute;
                out += AttributeSequence(cell.attribute);
            }
            out += Cp437Glyph(cell.character);
            shown = cell;
            at_row = row;
            at_column = column + 1;
        }
    }
    valid_ = true;
    out += AttributeSequence(screen.Attribute());
    out += MoveTo(std::min(screen.CursorRow(), rows), std::min(screen.CursorColumn(), columns));
    if (!cursor_state_known_ || screen.GetCursorShape() != cursor_shape_) {
        cursor_shape_ = screen.GetCursorShape();
        out += cursor_shape_.IsTall() ? "\x1b[2 q" : "\x1b[4 q";
    }
    cursor_visible_ = screen.CursorVisible();
    cursor_state_known_ = true;
    if (cursor_visible_) out += "\x1b[?25h";
    Emit(out);
}

void TerminalMirror::Bell() {
    Emit("\a");
}

void TerminalMirror::EnterAlternateScreen() {
    if (guard.alternate) return;
    guard.alternate = 1;
    Emit("\x1b[?1049h\x1b[H\x1b[2J");
    valid_ = false;
}

void TerminalMirror::LeaveAlternateScreen() {
    if (!guard.alternate) return;
    guard.alternate = 0;
    Emit("\x1b[0m\x1b[?1049l");
    valid_ = false;
}

bool TerminalMirror::InAlternateScreen() const {
    return guard.alternate != 0;
}

RawMode::RawMode(int fd) {
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0) return;
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
    raw.c_lflag |= ISIG;                // Ctrl-C interrupts; the guard restores the terminal
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;  // Ctrl-Z is an ordinary key, not a stop
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (!guard.installed) InstallGuard(-1);
    guard.raw_fd = fd;
    guard.saved = saved;
    guard.raw = 1;
    active_ = ::tcsetattr(fd, TCSANOW, &raw) == 0;
    if (!active_) guard.raw = 0;
}

RawMode::~RawMode() {
    if (active_ && guard.raw) {
        ::tcsetattr(guard.raw_fd, TCSANOW, &guard.saved);
        guard.raw = 0;
    }
}

void RestoreTerminal() {
    RestoreFromAnyContext();
}

}  // namespace zebu
