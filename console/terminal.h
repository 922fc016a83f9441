// The screen model's mirror on a real terminal (ANSI/VT sequences, glyphs in UTF-8, the 16 PC
// colours as the 16 ANSI colours), and the guard that leaves the terminal sane however the
// program ends: normal end, failure, Ctrl-C, SIGTERM or SIGHUP.
#pragma once

#include <array>
#include <string>

#include "console/screen.h"

namespace zebu {

class TerminalMirror {
  public:
    // Mirrors to the terminal on file descriptor `fd` and installs the terminal guard for it.
    explicit TerminalMirror(int fd);
    ~TerminalMirror();
    TerminalMirror(const TerminalMirror&) = delete;
    TerminalMirror& operator=(const TerminalMirror&) = delete;

    // Draws what changed in the model since the last call, then the cursor.
    void Present(const Screen& screen);
    void Bell();
    // The alternate screen keeps what the terminal showed before; leaving it shows that again.
    void EnterAlternateScreen();
    void LeaveAlternateScreen();
    bool InAlternateScreen() const;
    // Forgets what was drawn, so that the next Present draws every cell.
    void Invalidate() { valid_ = false; }

  private:
    void Emit(const std::string& bytes);

    int fd_;
    bool valid_ = false;
    int clears_seen_ = -1;
    std::array<std::array<Cell, kScreenColumns>, kScreenRows> shown_{};
    bool cursor_state_known_ = false;
    bool cursor_visible_ = true;
    CursorShape cursor_shape_{};
};

// The escape sequence that sets the colours of a PC attribute byte.
std::string AttributeSequence(uint8_t attribute);

// Raw keyboard mode for reading keys one at a time: no echo, no line editing, Enter as CR;
// Ctrl-C still interrupts (and the guard restores the terminal). Restored when destroyed.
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

}  // namespace zebu
