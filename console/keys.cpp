/*
 * Turns the bytes a terminal sends into the key codes of console.h and reads them from a file
 * descriptor. DecodeKey looks at the first byte and passes escape sequences to DecodeEscape, which
 * hands CSI to DecodeCsi, and bytes above 0x7F to DecodeUtf8; each returns a code and a byte
 * count, or nothing while a sequence may still be incomplete. TerminalKeys keeps undecoded bytes
 * in pending_, fills it through ReadMore and drops each decoded key's bytes. Keys without a
 * character come back as negative PC scan codes.
 */
#include "console/keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "console/cp437.h"
#include "console/terminal.h"
#include "text/exit_cleanup.h"

namespace zebu {

namespace {

// Also bounds DecodeCsi's scan, so a long run of parameter bytes ends as no key instead of waiting
// for a final byte.
constexpr size_t kLongestSequence = 32;  // a longer "sequence" is line noise

std::optional<DecodedKey> Key(int code, size_t length) {
    return DecodedKey{code, length};
}

// The PC scan code that Alt gives together with a letter or a digit; 0 for other characters.
int AltScanCode(char c) {
    static constexpr int kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                            49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    // Upper and lower case share one entry; digits 1 to 9 give 120 to 128 and 0 gives 129, which
    // DecodeEscape negates.
    if (c >= 'a' && c <= 'z') return kLetterScan[c - 'a'];
    if (c >= 'A' && c <= 'Z') return kLetterScan[c - 'A'];
    if (c >= '1' && c <= '9') return 120 + (c - '1');
    if (c == '0') return 129;
    return 0;
}

// The key of a final letter, as both CSI and SS3 sequences use them.
int KeyOfFinalLetter(char final) {
    switch (final) {
        case 'A':
            return key::kUp;
        case 'B':
            return key::kDown;
        case 'C':
            return key::kRight;
        case 'D':
            return key::kLeft;
        case 'H':
            return key::kHome;
        case 'F':
            return key::kEnd;
        case 'Z':
            return key::kShiftTab;
        case 'P':
            return key::kF1;
        case 'Q':
            return key::kF1 - 1;
        case 'R':
            return key::kF1 - 2;
        case 'S':
            return key::kF1 - 3;
        default:
            return 0;
    }
}

// The key of "ESC [ n ~": the VT numbering of the editing and function keys.
int KeyOfTildeNumber(int n) {
    switch (n) {
        case 1:
        case 7:
            return key::kHome;
        case 2:
            return key::kIns;
        case 3:
            return key::kDel;
        case 4:
        case 8:
            return key::kEnd;
        case 5:
            return key::kPageUp;
        case 6:
            return key::kPageDown;
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            // 11 to 15 are F1 to F5 and 17 to 21 are F6 to F10; 16 and 22 fall to the default and
            // read as no key.
            return key::kF1 - (n - 11);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21:
            return key::kF1 - 5 - (n - 17);
        case 23:
            return -133;  // F11
        case 24:
            return -134;  // F12
        default:
            return 0;
    }
}

// "ESC [ params final". Modifiers (";5" for Ctrl and so on) are dropped: Ctrl-Right is Right.
std::optional<DecodedKey> DecodeCsi(std::string_view input, bool more_may_follow) {
    // The Linux console sends F1 to F5 as "ESC [ [ A" to "ESC [ [ E".
    if (input.size() >= 3 && input[2] == '[') {
        // "ESC [ [" alone may still get its letter; once nothing more can come, the three bytes
        // are dropped as no key.
        if (input.size() == 3) {
            if (more_may_follow) return std::nullopt;
            return Key(0, 3);
        }
        char final = input[3];
        return Key(final >= 'A' && final <= 'E' ? key::kF1 - (final - 'A') : 0, 4);
    }
    size_t i = 2;
    while (i < input.size()) {
        auto c = static_cast<unsigned char>(input[i]);
        // Parameter and intermediate bytes lie in 0x20 to 0x3F. A byte outside both ranges, or a
        // run past kLongestSequence, drops only the bytes before it, so that byte is decoded again
        // as its own key; as i starts at 2, at least two bytes go.
        if (c >= 0x40 && c <= 0x7E) break;                                    // the final byte
        if (c < 0x20 || c > 0x3F || i >= kLongestSequence) return Key(0, i);  // not a sequence
        ++i;
    }
    if (i >= input.size()) {
        if (more_may_follow) return std::nullopt;
        return Key(0, input.size());
    }
    int first_number = 0;
    // Only the leading digits count, so "3;2~" gives 3 (Del) and the modifier is dropped. Digits
    // stop being read once the value reaches 1000; such a number matches no key.
    for (size_t p = 2; p < i && input[p] >= '0' && input[p] <= '9' && first_number < 1000; ++p) {
        first_number = first_number * 10 + (input[p] - '0');
    }
    char final = input[i];
    int code = final == '~' ? KeyOfTildeNumber(first_number) : KeyOfFinalLetter(final);
    return Key(code, i + 1);
}

std::optional<DecodedKey> DecodeEscape(std::string_view input, bool more_may_follow) {
    if (input.size() == 1) {
        if (more_may_follow) return std::nullopt;
        return Key(key::kEsc, 1);
    }
    // The second byte picks the form: "[" for CSI, "O" for SS3, a letter or digit for Alt. Any
    // other byte, ESC included, leaves the ESC as Esc, so ESC ESC gives two Esc keys.
    char second = input[1];
    if (second == '[') return DecodeCsi(input, more_may_follow);
    if (second == 'O') {
        if (input.size() == 2) {
            if (more_may_follow) return std::nullopt;
            return Key(-AltScanCode('O'), 2);  // no third byte came: Alt-O
        }
        return Key(KeyOfFinalLetter(input[2]), 3);
    }
    if (int scan = AltScanCode(second); scan != 0) return Key(-scan, 2);
    return Key(key::kEsc, 1);  // ESC before anything else is Esc; the next byte is its own key
}

std::optional<DecodedKey> DecodeUtf8(std::string_view input, bool more_may_follow) {
    auto lead = static_cast<unsigned char>(input[0]);
    size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                    : lead >= 0xE0 && lead <= 0xEF ? 3
                    : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                   : 0;
    if (length == 0) return Key(0, 1);  // not a lead byte
    // The mask keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // For C3 A9: 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    char32_t code_point = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if (i >= input.size()) {
            if (more_may_follow) return std::nullopt;
            return Key(0, input.size());
        }
        auto c = static_cast<unsigned char>(input[i]);
        if ((c & 0xC0) != 0x80) return Key(0, i);
        code_point = (code_point << 6) | (c & 0x3F);
    }
    int byte = UnicodeToCp437(code_point);
    // Only a result in the upper half of the code page becomes a key; ASCII comes as single bytes
    // through DecodeKey, so any lower result reads as no key.
    return Key(byte >= 0x80 ? byte : 0, length);
}

}  // namespace

std::optional<DecodedKey> DecodeKey(std::string_view input, bool more_may_follow) {
    if (input.empty()) return std::nullopt;
    auto first = static_cast<unsigned char>(input[0]);
    if (first == 0x1B) return DecodeEscape(input, more_may_follow);
    if (first == 0x7F) return Key(key::kBackspace, 1);
    if (first == 0x00) return Key(-3, 1);  // Ctrl-@: the PC gives no character, scan code 3
    if (first < 0x80) return Key(first, 1);
    return DecodeUtf8(input, more_may_follow);
}

// ---- TerminalKeys ----

TerminalKeys::TerminalKeys(int fd) : fd_(fd), events_seen_(TerminalEventCount()) {}

TerminalKeys::~TerminalKeys() = default;

void TerminalKeys::BeginReading() {
    // Raw mode is entered only on the outermost call; nested calls just count.
    if (reading_++ == 0) raw_ = std::make_unique<RawMode>(fd_);
}

void TerminalKeys::EndReading() {
    if (reading_ > 0 && --reading_ == 0) raw_.reset();
}

TerminalKeys::Waited TerminalKeys::ReadMore(int timeout_ms, bool watch_events) {
    for (;;) {
        pollfd waits[2] = {{fd_, POLLIN, 0}, {TerminalEventFd(), POLLIN, 0}};
        nfds_t count = watch_events && waits[1].fd >= 0 ? 2 : 1;
        int ready = ::poll(waits, count, timeout_ms);
        if (ready < 0 && errno == EINTR) {
            ThrowIfStopped();
            continue;
        }
        if (ready == 0) return Waited::kNothing;
        // Events are handled before input is read, and only a change of TerminalEventCount since
        // the last report counts; unchanged with no input, the wait goes on. So a resize with
        // typed bytes both pending reads as kRedraw first.
        if (ready > 0 && count == 2 && (waits[1].revents & POLLIN) != 0) {
            DrainTerminalEvents();
            int events = TerminalEventCount();
            if (events != events_seen_) {
                events_seen_ = events;
                return Waited::kTerminalEvent;
            }
            if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        }
        char bytes[256];
        ssize_t got = ready < 0 ? -1 : ::read(fd_, bytes, sizeof bytes);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
            ThrowIfStopped();
            continue;
        }
        // Zero bytes means end of input; ended_ stays set and ReadKey answers Esc from then on.
        if (got <= 0) {
            ended_ = true;
            return Waited::kNothing;
        }
        pending_.append(bytes, static_cast<size_t>(got));
        return Waited::kInput;
    }
}

int TerminalKeys::ReadKey() {
    KeyReading one_key(this);  // raw mode for this key, unless keys are being read anyway
    for (;;) {
        if (!pending_.empty()) {
            // An incomplete sequence gets up to kSequenceWait for more bytes, without watching
            // events; if some come the loop decodes again from the start, otherwise the bytes are
            // taken as they are, so a lone ESC becomes Esc after 50 ms.
            std::optional<DecodedKey> decoded = DecodeKey(pending_, !ended_);
            if (!decoded) {
                int wait_ms = static_cast<int>(kSequenceWait.count());
                if (ReadMore(wait_ms, /*watch_events=*/false) == Waited::kInput) continue;
                decoded = DecodeKey(pending_, false);
            }
            pending_.erase(0, decoded->length);
            if (decoded->code != 0) return decoded->code;
            continue;
        }
        if (ended_) return key::kEsc;
        if (ReadMore(-1, /*watch_events=*/true) == Waited::kTerminalEvent) return key::kRedraw;
    }
}

// ---- ScriptedKeys ----

int ScriptedKeys::ReadKey() {
    // The check comes before before_read_, so the callback never gets an index past the end.
    if (next_ >= keys_.size()) throw std::logic_error("the key script has no more keys");
    if (before_read_) before_read_(next_);
    return keys_[next_++];
}

}  // namespace zebu
