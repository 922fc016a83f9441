#include "console/terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/cp437.h"
#include "text/exit_cleanup.h"

namespace zebu {

namespace {

// What the signal handlers need to put the terminal back and to take it up again. A signal
// handler can only reach state of this kind, so it lives here, and nowhere else in the program.
struct TerminalGuardState {
    int fd = -1;      // the terminal drawn on
    int raw_fd = -1;  // the terminal keys are read from
    bool installed = false;
    volatile sig_atomic_t alternate = 0;        // the program draws on the alternate screen
    volatile sig_atomic_t alternate_shown = 0;  // ... and the terminal shows it (not while stopped)
    volatile sig_atomic_t reading_keys = 0;     // keys are read: the terminal belongs in raw mode
    volatile sig_atomic_t raw = 0;              // the terminal is in raw mode now
    volatile sig_atomic_t events = 0;           // continues after a stop, and resizes
    volatile sig_atomic_t drawn = 0;            // the program has written to the terminal
    int event_read = -1;                        // a pipe that a byte is written to per event
    int event_write = -1;
    termios saved{};      // the modes before raw mode
    termios raw_modes{};  // raw mode
    struct sigaction stop_action {};
};
TerminalGuardState guard;

constexpr char kResetSequence[] = "\x1b[0m\x1b[?25h\x1b[0 q";
constexpr char kLeaveAlternate[] = "\x1b[?1049l";
constexpr char kEnterAlternate[] = "\x1b[?1049h";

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

template <size_t N>
void WriteToTerminal(const char (&sequence)[N]) {
    if (guard.fd >= 0) WriteQuietly(guard.fd, sequence, N - 1);
}

// tcsetattr, again when a signal interrupts it (a stop of a background run, and the continue
// that follows, do).
bool SetModes(int fd, const termios& modes) {
    while (::tcsetattr(fd, TCSANOW, &modes) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// The terminal as it was before the program: modes, colours, cursor, the normal screen. Only
// async-signal-safe calls: write, tcsetattr. The flags of what the program does stay as they
// are, so that a stop can take it up again.
void PutTerminalBack() {
    if (guard.raw) {
        SetModes(guard.raw_fd, guard.saved);
        guard.raw = 0;
    }
    // A program that never drew (--version, a refused command line) leaves no bytes behind.
    if (guard.drawn) WriteToTerminal(kResetSequence);
    if (guard.alternate_shown) {
        WriteToTerminal(kLeaveAlternate);
        guard.alternate_shown = 0;
    }
}

void RestoreFromAnyContext() {
    PutTerminalBack();
    guard.alternate = 0;
    guard.reading_keys = 0;
}

void CountTerminalEvent() {
    guard.events = guard.events + 1;
    if (guard.event_write >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t ignored = ::write(guard.event_write, &byte, 1);
    }
}

// Takes up again what a stop put back: raw mode while keys are read, and the alternate screen.
// A program that reads keys and was continued in the background (bg) is stopped again by the
// terminal here, as any full-screen program is, and comes back with the `fg` that follows.
void TakeUpAfterStop() {
    if (guard.reading_keys && SetModes(guard.raw_fd, guard.raw_modes)) guard.raw = 1;
    if (guard.alternate && !guard.alternate_shown) {
        WriteToTerminal(kEnterAlternate);
        guard.alternate_shown = 1;
    }
    CountTerminalEvent();
}

void OnStop(int) {
    int saved_errno = errno;
    PutTerminalBack();
    // Stop by SIGTSTP's own default action, so that the shell reports the job as stopped.
    struct sigaction stop_default {};
    stop_default.sa_handler = SIG_DFL;
    sigemptyset(&stop_default.sa_mask);
    ::sigaction(SIGTSTP, &stop_default, nullptr);
    sigset_t just_stop;
    sigemptyset(&just_stop);
    sigaddset(&just_stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &just_stop, nullptr);
    ::raise(SIGTSTP);
    // Continued (or never stopped: an orphaned process group ignores the stop).
    ::sigaction(SIGTSTP, &guard.stop_action, nullptr);
    TakeUpAfterStop();
    errno = saved_errno;
}

void OnContinue(int) {
    int saved_errno = errno;
    TakeUpAfterStop();
    errno = saved_errno;
}

void OnResize(int) {
    int saved_errno = errno;
    CountTerminalEvent();
    errno = saved_errno;
}

// Ctrl-Z, the continue after it, and resizes. SA_RESTART: reads, writes and waits of the run go
// on as if nothing happened; the wait for a key watches the event pipe instead. A stop that was
// ignored when the program started stays ignored.
void InstallStopAndResizeHandlers() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        guard.event_read = fds[0];
        guard.event_write = fds[1];
    }
    auto action_of = [](void (*handler)(int)) {
        struct sigaction action {};
        action.sa_handler = handler;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        for (int s : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&action.sa_mask, s);
        return action;
    };
    guard.stop_action = action_of(OnStop);
    struct sigaction old_stop {};
    ::sigaction(SIGTSTP, nullptr, &old_stop);
    if (old_stop.sa_handler != SIG_IGN) ::sigaction(SIGTSTP, &guard.stop_action, nullptr);
    struct sigaction on_continue = action_of(OnContinue);
    ::sigaction(SIGCONT, &on_continue, nullptr);
    struct sigaction on_resize = action_of(OnResize);
    ::sigaction(SIGWINCH, &on_resize, nullptr);
}

void InstallGuard(int fd) {
    if (fd >= 0) guard.fd = fd;
    if (guard.installed) return;
    guard.installed = true;
    // A program that ends by a terminating signal puts the terminal back right before.
    InstallSignalHandling(RestoreFromAnyContext);
    InstallStopAndResizeHandlers();
    std::atexit([] { RestoreFromAnyContext(); });
}

// PC colour numbers in ANSI order: PC 1 is blue, ANSI 1 is red.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string MoveTo(int row, int column) {
    return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

bool TerminalTypeCanBeDrawnOn(const char* term) {
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

std::string AttributeSequence(uint8_t attribute) {
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 0x07;
    int fg_code = foreground < 8 ? 30 + kAnsiOfPc[foreground] : 90 + kAnsiOfPc[foreground - 8];
    int bg_code = 40 + kAnsiOfPc[background];
    return "\x1b[0;" + std::to_string(fg_code) + ";" + std::to_string(bg_code) + "m";
}

TerminalMirror::TerminalMirror(int fd) : fd_(fd) {
    InstallGuard(fd);
    events_seen_ = guard.events;
}

TerminalMirror::~TerminalMirror() {
    RestoreTerminal();
    if (guard.fd == fd_) guard.fd = -1;  // nothing of this terminal is left to put back
}

void TerminalMirror::Emit(const std::string& bytes) {
    guard.drawn = 1;
    WriteQuietly(fd_, bytes.data(), bytes.size());
}

TerminalSize TerminalMirror::Size() const {
    winsize size{};
    if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        return {size.ws_row, size.ws_col};
    }
    return {};
}

void TerminalMirror::Present(const Screen& screen) {
    std::string out;
    const int events = guard.events;
    if (screen.ClearCount() != clears_seen_ || events != events_seen_) {
        clears_seen_ = screen.ClearCount();
        events_seen_ = events;
        out += "\x1b[0m\x1b[2J";
        valid_ = false;
        cursor_state_known_ = false;
    }
    if (shown_columns_ != screen.Columns() ||
        shown_.size() != static_cast<size_t>(screen.Rows()) * screen.Columns()) {
        shown_.assign(static_cast<size_t>(screen.Rows()) * screen.Columns(), Cell{});
        shown_columns_ = screen.Columns();
        valid_ = false;
    }
    const TerminalSize terminal = Size();
    const int rows = std::min(terminal.rows, screen.Rows());
    const int columns = std::min(terminal.columns, screen.Columns());
    out += "\x1b[?25l";  // no cursor flicker while cells are drawn
    int at_row = -1, at_column = -1;
    int attribute = -1;
    for (int row = 1; row <= rows; ++row) {
        Cell* shown_row = shown_.data() + static_cast<size_t>(row - 1) * shown_columns_;
        for (int column = 1; column <= columns; ++column) {
            const Cell& cell = screen.At(row, column);
            Cell& shown = shown_row[column - 1];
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
    guard.alternate_shown = 1;
    Emit("\x1b[?1049h\x1b[H\x1b[2J");
    valid_ = false;
}

void TerminalMirror::LeaveAlternateScreen() {
    if (!guard.alternate) return;
    guard.alternate = 0;
    guard.alternate_shown = 0;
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
    raw.c_lflag |= ISIG;  // Ctrl-C interrupts, Ctrl-Z stops: the guard handles both
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (!guard.installed) InstallGuard(-1);
    guard.raw_fd = fd;
    guard.saved = saved;
    guard.raw_modes = raw;
    guard.reading_keys = 1;
    active_ = true;
    if (SetModes(fd, raw)) guard.raw = 1;
}

RawMode::~RawMode() {
    if (!active_) return;
    guard.reading_keys = 0;
    if (guard.raw) {
        SetModes(guard.raw_fd, guard.saved);
        guard.raw = 0;
    }
}

void RestoreTerminal() {
    RestoreFromAnyContext();
}

int TerminalEventCount() {
    return guard.events;
}

int TerminalEventFd() {
    return guard.event_read;
}

void DrainTerminalEvents() {
    if (guard.event_read < 0) return;
    char bytes[64];
    while (::read(guard.event_read, bytes, sizeof bytes) > 0) {
    }
}

}  // namespace zebu
