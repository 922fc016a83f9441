#include "console/terminal.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "console/cp437.h"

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
        ::pread(fd_, bytes.data(), bytes.size(), 0);
        ::ftruncate(fd_, 0);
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
