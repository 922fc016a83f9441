// The screen model's mirror on a real terminal (ANSI/VT sequences, glyphs in UTF-8, the 16 PC
// colours as the 16 ANSI colours), and the guard that leaves the terminal sane however the
// program ends: normal end, failure, Ctrl-C, SIGTERM or SIGHUP. Ctrl-Z puts the terminal back
// the same way before the program stops, and continuing takes up again what was active.
#pragma once

#include <string>
#include <vector>

#include "console/screen.h"

namespace zebu {

struct TerminalSize {
    int rows = kScreenRows;
    int columns = kScreenColumns;
};

// True when a terminal of the type `term` (the TERM variable, null when unset) can be drawn on
// with the mirror's escape sequences: TERM is set, not empty and not "dumb". Otherwise the
// programs treat the terminal as they treat a pipe, as pagers do.
bool TerminalTypeCanBeDrawnOn(const char* term);

class TerminalMirror {
  public:
    // Mirrors to the terminal on file descriptor `fd` and installs the terminal guard for it.
    explicit TerminalMirror(int fd);
    ~TerminalMirror();
    TerminalMirror(const TerminalMirror&) = delete;
    TerminalMirror& operator=(const TerminalMirror&) = delete;

    // Draws what changed in the model since the last call, then the cursor. The model is drawn
    // from the top left corner, as far as the terminal reaches. After a clear of the model, a
    // resize of the model or the terminal, or a stop and continue, every cell is drawn again.
    void Present(const Screen& screen);
    void Bell();
    // The alternate screen keeps what the terminal showed before; leaving it shows that again.
    void EnterAlternateScreen();
    void LeaveAlternateScreen();
    bool InAlternateScreen() const;
    // The terminal's size now; 25 x 80 when it does not tell.
    TerminalSize Size() const;

  private:
    void Emit(const std::string& bytes);

    int fd_;
    bool valid_ = false;
    int clears_seen_ = -1;
    int events_seen_ = 0;
    int shown_columns_ = 0;
    std::vector<Cell> shown_;  // what the terminal shows of the model, row by row
    bool cursor_state_known_ = false;
    bool cursor_visible_ = true;
    CursorShape cursor_shape_{};
};

// The escape sequence that sets the colours of a PC attribute byte.
std::string AttributeSequence(uint8_t attribute);

// Raw keyboard mode for reading keys one at a time: no echo, no line editing, Enter as CR.
// Ctrl-C still interrupts (and the guard restores the terminal), and Ctrl-Z still stops the
// program (the terminal's modes are put back meanwhile, raw mode taken up again when it
// continues in the foreground). Restored when destroyed.
class RawMode {
  public:
    explicit RawMode(int fd);
    ~RawMode();
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

  private:
    bool active_ = false;
};

// Puts the terminal back now: modes, colours, cursor, alternate screen. Safe to call twice.
void RestoreTerminal();

// Events after which the whole screen must be drawn again: the program continued after a stop,
// or the terminal was resized. The count grows with each event; the file descriptor (-1 until
// the first mirror exists) becomes readable when it does, so that a wait for a key can wait for
// both. DrainTerminalEvents empties it.
int TerminalEventCount();
int TerminalEventFd();
void DrainTerminalEvents();

}  // namespace zebu
