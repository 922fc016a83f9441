/*
 * Tests the key decoder on whole byte streams and on incomplete prefixes, then TerminalKeys on
 * pseudo-terminals, then ScriptedKeys. DecodeAll acts as the reader does when nothing more can
 * come, so each case lists only the codes of bytes that stand for a key. The terminal tests check
 * the short wait for a lone Esc, Esc from a closed terminal, raw mode held only while keys are
 * read, and a resize reading as kRedraw.
 */
#include "console/keys.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "console/test_pty.h"

#include <string>
#include <vector>

namespace zebu {
namespace {

// Decodes a whole byte stream as the terminal reader would when no more bytes follow.
std::vector<int> DecodeAll(std::string bytes) {
    std::vector<int> codes;
    while (!bytes.empty()) {
        std::optional<DecodedKey> key = DecodeKey(bytes, false);
        // A decode that takes no bytes would loop forever, so the test fails and stops instead.
        if (!key || key->length == 0) {
            ADD_FAILURE() << "no progress";
            break;
        }
        // Code 0 is dropped, as TerminalKeys::ReadKey drops it.
        if (key->code != 0) codes.push_back(key->code);
        bytes.erase(0, key->length);
    }
    return codes;
}

struct SequenceCase {
    const char* name;
    std::string bytes;
    std::vector<int> codes;
};

TEST(DecodeKey, TerminalSequencesBecomePcKeyCodes) {
    const std::vector<SequenceCase> cases = {
        {"cursor keys", "\x1b[A\x1b[B\x1b[D\x1b[C", {-72, -80, -75, -77}},
        {"application cursor keys",
         "\x1bOA\x1bOB\x1bOD\x1bOC\x1bOH\x1bOF",
         {-72, -80, -75, -77, -71, -79}},
        {"paging, Home and End",
         "\x1b[5~\x1b[6~\x1b[H\x1b[F\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
         {-73, -81, -71, -79, -71, -79, -71, -79}},
        {"Ins and Del", "\x1b[2~\x1b[3~", {-82, -83}},
        {"F1 to F4 as SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {-59, -60, -61, -62}},
        {"F1 to F10 as VT numbers",
         "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {-59, -60, -61, -62, -63, -64, -65, -66, -67, -68}},
        {"F1 to F5 of the Linux console", "\x1b[[A\x1b[[E", {-59, -63}},
        {"Shift-Tab", "\x1b[Z", {-15}},
        {"modifiers are dropped", "\x1b[1;5C\x1b[3;2~", {-77, -83}},
        {"Alt-C and Alt-R",
         "\x1b"
         "c\x1br\x1b"
         "C",
         {-46, -19, -46}},
        {"Backspace as DEL and as Ctrl-H", "\x7f\x08", {8, 8}},
        {"control keys", "\x01\x02\x09\x0d", {1, 2, 9, 13}},
        {"UTF-8 with a code page 437 glyph", "\xc3\xa9\xe2\x94\x80\xc2\xb0", {0x82, 0xC4, 0xF8}},
        {"UTF-8 without a glyph is no key", "a\xe2\x82\xacz\xf0\x9f\x98\x80", {'a', 'z'}},
        {"stray continuation bytes are no key", "\x80\xbfq", {'q'}},
        {"unknown sequences are no key", "\x1b[99~\x1b[?1;2cx", {'x'}},
        {"a lone Esc", "\x1b", {27}},
        {"Esc Esc", "\x1b\x1b", {27, 27}},
        {"Esc before a blank", "\x1b ", {27, ' '}},
    };
    // For "\x1b[?1;2cx": "?" is a parameter byte and the final "c" has no key, so only 'x' is
    // left.
    for (const SequenceCase& c : cases) EXPECT_EQ(DecodeAll(c.bytes), c.codes) << c.name;
}

TEST(DecodeKey, WaitsForTheRestOfASequence) {
    for (std::string prefix :
         {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;5", "\x1bO", "\x1b[[", "\xe2\x94"}) {
        // Each prefix could still become a key, so with more bytes possible there is no result;
        // substr(1) keeps the leading byte out of the failure message.
        EXPECT_FALSE(DecodeKey(prefix, true).has_value()) << prefix.substr(1);
    }
    // Once the short wait has passed, the bytes are taken as they are.
    auto esc = DecodeKey("\x1b", false);
    ASSERT_TRUE(esc.has_value());
    EXPECT_EQ(esc->code, 27);
    EXPECT_EQ(esc->length, 1u);
}

// Bytes written to a pseudo-terminal arrive through TerminalKeys as the keys above.
TEST(TerminalKeys, ReadsKeysFromATerminalAndTellsALoneEsc) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    {
        TerminalKeys keys(slave);
        const std::string typed = "\x1b[6~A\x1b";
        ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
        EXPECT_EQ(keys.ReadKey(), -81);
        EXPECT_EQ(keys.ReadKey(), 'A');
        // The decoder waits kSequenceWait for the rest of a sequence, gets nothing, and reads the
        // ESC as Esc.
        EXPECT_EQ(keys.ReadKey(), 27);  // after the short wait
        ::close(master);
        master = -1;
        // Closing the master ends the slave's input; the failed or empty read sets ended_, and Esc
        // comes back at once.
        EXPECT_EQ(keys.ReadKey(), 27);  // the terminal went away: Esc, not a wait forever
    }
    ::close(slave);
}

bool InRawMode(int fd) {
    termios modes{};
    ::tcgetattr(fd, &modes);
    // Only canonical mode and echo are looked at.
    return (modes.c_lflag & (ICANON | ECHO)) == 0;
}

// The terminal is raw only while keys are read: for one ReadKey, or for as long as a KeyReading
// lives. A resize while a key is awaited reads as kRedraw, once.
TEST(TerminalKeys, RawModeOnlyWhileKeysAreRead) {
    testing::PseudoTerminal terminal(25, 80);
    TerminalKeys keys(terminal.fd());
    EXPECT_FALSE(InRawMode(terminal.fd())) << "a keyboard that reads nothing changes nothing";
    terminal.Type("a");
    EXPECT_EQ(keys.ReadKey(), 'a');
    EXPECT_FALSE(InRawMode(terminal.fd()));
    {
        KeyReading reading(&keys);
        EXPECT_TRUE(InRawMode(terminal.fd()));
        { KeyReading nested(&keys); }
        EXPECT_TRUE(InRawMode(terminal.fd()));
        terminal.Type("b");
        EXPECT_EQ(keys.ReadKey(), 'b');
        EXPECT_TRUE(InRawMode(terminal.fd()));
        ::raise(SIGWINCH);
        terminal.Type("c");
        // The resize and "c" are pending together; ReadMore looks at the event descriptor first,
        // so kRedraw comes before the typed key, and only once.
        EXPECT_EQ(keys.ReadKey(), key::kRedraw);
        EXPECT_EQ(keys.ReadKey(), 'c');
    }
    EXPECT_FALSE(InRawMode(terminal.fd()));
}

TEST(ScriptedKeys, GivesItsKeysThenRefusesToInventMore) {
    std::vector<size_t> seen;
    ScriptedKeys keys({13, -72}, [&](size_t i) { seen.push_back(i); });
    EXPECT_EQ(keys.ReadKey(), 13);
    EXPECT_EQ(keys.ReadKey(), -72);
    EXPECT_TRUE(keys.AllRead());
    EXPECT_THROW(keys.ReadKey(), std::logic_error);
    // The callback ran for indexes 0 and 1 only; the third call threw before reaching it.
    EXPECT_EQ(seen, (std::vector<size_t>{0, 1}));
}

}  // namespace
}  // namespace zebu
