// What the programs talk to: the screen model, its mirror on a terminal (when standard output is
// one), the keyboard, and the plain streams used in its place when there is no terminal.
#pragma once

#include <cstdio>
#include <string_view>

#include "console/screen.h"

namespace zebu {

class TerminalMirror;

// Key codes: a key with a character gives that character's code (Enter 13, Esc 27, Backspace 8,
// Tab 9); a key without one gives the negative of its PC scan code.
namespace key {
inline constexpr int kBackspace = 8;
inline constexpr int kTab = 9;
inline constexpr int kEnter = 13;
inline constexpr int kEsc = 27;
inline constexpr int kShiftTab = -15;
inline constexpr int kAltR = -19;
inline constexpr int kAltC = -46;
inline constexpr int kF1 = -59;
inline constexpr int kF10 = -68;
inline constexpr int kHome = -71;
inline constexpr int kUp = -72;
inline constexpr int kPageUp = -73;
inline constexpr int kLeft = -75;
inline constexpr int kRight = -77;
inline constexpr int kEnd = -79;
inline constexpr int kDown = -80;
inline constexpr int kPageDown = -81;
inline constexpr int kIns = -82;
inline constexpr int kDel = -83;
// No key: the terminal asks for the screen to be drawn again (it was resized, or the program
// continued after a stop) while a key was awaited.
inline constexpr int kRedraw = -1000;
}  // namespace key

// A source of key codes: the terminal, or a script in tests.
class KeySource {
  public:
    virtual ~KeySource() = default;
    // Blocks until a key is there and returns its code.
    virtual int ReadKey() = 0;
    // Key reading begins and ends (nested pairs count as one): a terminal is in raw mode in
    // between, and only there.
    virtual void BeginReading() {}
    virtual void EndReading() {}
};

// Keys are read for as long as this lives: the viewer and the -SN dialogue hold one.
class KeyReading {
  public:
    explicit KeyReading(KeySource* keys) : keys_(keys) {
        if (keys_ != nullptr) keys_->BeginReading();
    }
    ~KeyReading() {
        if (keys_ != nullptr) keys_->EndReading();
    }
    KeyReading(const KeyReading&) = delete;
    KeyReading& operator=(const KeyReading&) = delete;

  private:
    KeySource* keys_;
};

struct Console {
    Screen screen;
    TerminalMirror* mirror = nullptr;  // null when standard output is not a terminal
    KeySource* keys = nullptr;         // null when there is no keyboard to read
    std::FILE* plain_out = stdout;     // plain text when there is no terminal
    std::FILE* plain_err = stderr;

    bool OnTerminal() const { return mirror != nullptr; }
    // Shows the model's changes on the terminal, if there is one.
    void Present();
    // Sounds the beep: on the model, and on the terminal as BEL.
    void Beep();
};

}  // namespace zebu
