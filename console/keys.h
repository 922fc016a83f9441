// Keys from a real terminal, and scripted keys for tests. The terminal sends bytes: plain
// characters, UTF-8 sequences and escape sequences for the keys that have no character. The
// decoder turns them into the key codes of console.h; it is a pure function, so that every
// sequence can be tested without a terminal.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace zebu {

class RawMode;

// One decoded key: its code (0 for bytes that stand for no key, such as an unknown escape
// sequence or a character that code page 437 has no glyph for) and how many bytes it took.
struct DecodedKey {
    int code = 0;
    size_t length = 0;
};

// Decodes the first key of `input` (not empty). When `input` may be the start of a longer
// sequence and `more_may_follow` is true, the result is empty: wait for more bytes. With
// `more_may_follow` false (the short wait passed without another byte) the bytes are taken as
// they are, so that a lone ESC is the Esc key.
std::optional<DecodedKey> DecodeKey(std::string_view input, bool more_may_follow);

// The terminal on a file descriptor (standard input). It is in raw mode only while keys are
// read: between BeginReading and EndReading (KeyReading in console.h), and for a single ReadKey
// outside them; a run that reads no key leaves the terminal's modes alone. End of input, or a
// read error, reads as Esc, so that no loop waits forever on a closed terminal. A continue after
// a stop, or a resize of the terminal, while a key is awaited reads as key::kRedraw.
class TerminalKeys : public KeySource {
  public:
    explicit TerminalKeys(int fd = 0);
    ~TerminalKeys() override;
    TerminalKeys(const TerminalKeys&) = delete;
    TerminalKeys& operator=(const TerminalKeys&) = delete;

    int ReadKey() override;
    void BeginReading() override;
    void EndReading() override;

    // How long the bytes of one escape sequence may lie apart.
    static constexpr std::chrono::milliseconds kSequenceWait{50};

  private:
    enum class Waited { kInput, kNothing, kTerminalEvent };
    // Reads what is there within `timeout_ms` (-1: wait as long as it takes). kNothing when
    // nothing came in time, or the input ended; with `watch_events`, kTerminalEvent when a
    // terminal event came first.
    Waited ReadMore(int timeout_ms, bool watch_events);

    int fd_;
    int reading_ = 0;  // nested BeginReading calls
    std::unique_ptr<RawMode> raw_;
    int events_seen_ = 0;
    std::string pending_;
    bool ended_ = false;
};

// A fixed list of keys, for tests. Reading past its end is a fault of the test and throws.
// `before_read` (optional) is called with the index of each key just before it is returned, so a
// test can look at the screen while the code under test waits for that key.
class ScriptedKeys : public KeySource {
  public:
    explicit ScriptedKeys(std::vector<int> keys, std::function<void(size_t)> before_read = {})
        : keys_(std::move(keys)), before_read_(std::move(before_read)) {}

    int ReadKey() override;
    size_t KeysRead() const { return next_; }
    bool AllRead() const { return next_ == keys_.size(); }

  private:
    std::vector<int> keys_;
    std::function<void(size_t)> before_read_;
    size_t next_ = 0;
};

}  // namespace zebu
