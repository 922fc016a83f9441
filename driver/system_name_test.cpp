/*
 * Tests the stored system-name field, the search for its "P^" lead-in, the patch of a program file
 * and the -SN dialogue, all against files in a fresh directory under /tmp. FakeProgram builds
 * program bytes with the built field at a chosen offset, PatchSystemName or ConfigureSystemName
 * rewrites them, and ReadAll compares the result byte for byte. Tests that must run as an ordinary
 * user fork a child that switches to uid and gid 65534 and hands back the Failure number as its
 * exit status. The Dialogue fixture feeds ConfigureSystemName a scripted key sequence and reads
 * the screen model's rows and attributes afterwards.
 */
#include "driver/system_name.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/keys.h"
#include "text/failure.h"
#include "text/file_faults.h"
#include "text/test_support.h"

namespace zebu {
namespace {

// Two lead-in bytes, "Not Defined@" (12) and fifteen "^&" pairs (30) make 44 bytes,
// kSystemNameFieldSize.
const std::string kBuiltField = "P^Not Defined@^&^&^&^&^&^&^&^&^&^&^&^&^&^&^&";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// One directory per test, made unique by mkdtemp filling in the six X's, and removed with
// everything in it when the object goes.
class ScratchDir {
  public:
    ScratchDir() {
        char pattern[] = "/tmp/zs-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    // Write permission is given back first because a test may leave the directory at 0555, and
    // without it remove_all could not unlink the entries for a user other than root.
    ~ScratchDir() {
        ::chmod(path_.c_str(), 0700);
        std::filesystem::remove_all(path_);
    }
    const std::string& path() const { return path_; }
    // Creates or truncates the file, then sets its mode with chmod so the mode does not depend on
    // the umask; 0755 by default, as for a program.
    std::string Write(const std::string& name, const std::string& bytes, mode_t mode = 0755) const {
        std::string path = path_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        ::chmod(path.c_str(), mode);
        return path;
    }
    // Tests expect 1 here to show that the patch left no temporary file beside the program.
    size_t EntryCount() const {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path_))
            ++count;
        return count;
    }

  private:
    std::string path_;
};

// A stand-in for the program file: bytes before the field (with lone "P" and "^" to pass over),
// the field as built, and bytes after it.
std::string FakeProgram(size_t field_offset) {
    // field_offset must be above 21, since bytes 10, 11, 20 and field_offset - 1 are written. "PQ"
    // at 10 and a "^" at 20 after an "x" look like the lead-in but are not.
    std::string bytes(field_offset, 'x');
    bytes[10] = 'P';
    bytes[11] = 'Q';
    bytes[20] = '^';
    bytes[field_offset - 1] = 'P';  // "PP^": the lead-in is the second P
    // The tail holds a second "P^", so a patch that wrote anywhere but the first lead-in would
    // change bytes the tests expect unchanged.
    return bytes + kBuiltField + "tail P^ second";
}

// The test binary reads its own file through OwnPath; its first "P^" must begin the 44 built
// bytes, because the patch writes at the first one it finds.
TEST(SystemNameField, AsBuiltAndFirstLeadInOfThisProgram) {
    EXPECT_EQ(StoredSystemNameField(), kBuiltField);
    // This test program links the field as zebu does; its first "P^" must be the field.
    std::string self = ReadAll(OwnPath());
    size_t first = self.find("P^");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(self.substr(first, kSystemNameFieldSize), kBuiltField);
}

TEST(FindLeadIn, FindsTheFirstLeadInWhereverBlocksEnd) {
    ScratchDir dir;
    // Every position of the lead-in in a 40-byte file, with blocks of 3 to 9 bytes, and with the
    // real block size around the first block boundary.
    for (size_t at = 0; at + 2 <= 40; ++at) {
        std::string bytes(40, 'P');
        bytes.replace(at, 2, "P^");
        std::string path = dir.Write("f", bytes);
        int fd = ::open(path.c_str(), O_RDONLY);
        for (size_t block = 3; block <= 9; ++block) {
            EXPECT_EQ(FindLeadIn(fd, path, block), static_cast<int64_t>(at))
                << at << " in blocks of " << block;
        }
        ::close(fd);
    }
    // With 4096-byte blocks, each starting two bytes before the end of the last, the second block
    // covers bytes 4094 to 8189 and the third starts at 8188; so 4095 and 8189 put the "P" at the
    // end of one block and the "^" in the next.
    for (size_t at :
         {size_t{4093}, size_t{4094}, size_t{4095}, size_t{4096}, size_t{8188}, size_t{8189}}) {
        std::string bytes(10000, '^');
        bytes[at] = 'P';  // "P^" starts at `at`; no "P" before it
        std::string path = dir.Write("g", bytes);
        int fd = ::open(path.c_str(), O_RDONLY);
        EXPECT_EQ(FindLeadIn(fd, path), static_cast<int64_t>(at)) << at;
        ::close(fd);
    }
    // None found: an empty file, a lone "P", the reverse order "^P", and a "P" as the last byte
    // after a full block, with no "^" after it.
    for (const std::string& none :
         {std::string(), std::string("P"), std::string("^P"), std::string(4096, 'x') + "P"}) {
        std::string path = dir.Write("h", none);
        int fd = ::open(path.c_str(), O_RDONLY);
        EXPECT_EQ(FindLeadIn(fd, path), -1) << none.size();
        ::close(fd);
    }
}

TEST(PatchSystemName, WritesTheNameAndEndMarkOnlyAndKeepsTheRest) {
    ScratchDir dir;
    const size_t offset = 5000;
    const std::string original = FakeProgram(offset);
    // An unusual mode, 0751, shows the copy takes the old file's permissions rather than a
    // default.
    std::string path = dir.Write("zebu", original, 0751);
    struct stat before {};
    ::stat(path.c_str(), &before);

    ASSERT_EQ(PatchSystemName(path, "AB@"), PatchResult::kUpdated);
    std::string expected = original;
    // "AB@" is three bytes, so only bytes offset+2 to offset+4 change: "Not" becomes "AB@" and "
    // Defined@" and the pairs stay.
    expected.replace(offset + 2, 3, "AB@");
    std::string patched = ReadAll(path);
    EXPECT_EQ(patched, expected);
    EXPECT_EQ(patched.substr(offset, kSystemNameFieldSize),
              "P^AB@ Defined@^&^&^&^&^&^&^&^&^&^&^&^&^&^&^&");

    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_EQ(after.st_mode & 07777, 0751u);
    // A new inode shows the name went into a new file that was renamed over the old one, not
    // written in place.
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file renamed over the old one";
    EXPECT_EQ(dir.EntryCount(), 1u) << "no temporary file left";

    // A 40-character name fills bytes 2 to 42; byte 43 keeps its old value.
    std::string forty(40, 'N');
    ASSERT_EQ(PatchSystemName(path, forty + "@"), PatchResult::kUpdated);
    std::string field = ReadAll(path).substr(offset, kSystemNameFieldSize);
    EXPECT_EQ(field, "P^" + forty + "@&");
}

TEST(PatchSystemName, AFileWithoutLeadInIsLeftAlone) {
    ScratchDir dir;
    // The text has "P" and "^" but never next to each other, so no lead-in is found.
    std::string path = dir.Write("zebu", "no lead-in here: P ^ P", 0700);
    EXPECT_EQ(PatchSystemName(path, "X@"), PatchResult::kNoLeadIn);
    EXPECT_EQ(ReadAll(path), "no lead-in here: P ^ P");
    EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(PatchSystemName, AFailedWriteLeavesTheOldFileAsItWas) {
    ScratchDir dir;
    // Expects the injected ENOSPC to come out as failure::kDiskFull, the program to keep every
    // byte, and the directory to hold only the program, so the partly written new file must have
    // been removed.
    const std::string original = FakeProgram(3000) + std::string(200000, 'z');
    std::string path = dir.Write("zebu", original);
    FaultPlan plan;
    plan.FailWrites("zebu", 2, ENOSPC);  // the disk fills while the new file is written
    ScopedFileFaults faults(plan);
    EXPECT_EQ(FailureNumberOf([&] { PatchSystemName(path, "NEW@"); }), failure::kDiskFull);
    EXPECT_EQ(ReadAll(path), original);
    EXPECT_EQ(dir.EntryCount(), 1u) << "the half-written file was left";
}

// A file capability as the kernel stores it (revision 2): CAP_NET_BIND_SERVICE, effective.
std::string NetBindCapability() {
    const uint32_t words[5] = {0x02000001u, 1u << 10, 0, 0, 0};
    return std::string(reinterpret_cast<const char*>(words), sizeof words);
}

// Reads one extended attribute into a 64-byte buffer; a missing attribute, or a value that does
// not fit, makes getxattr fail and gives an empty string.
std::string AttributeOf(const std::string& path, const char* name) {
    char value[64];
    ssize_t length = ::getxattr(path.c_str(), name, value, sizeof value);
    return length < 0 ? std::string() : std::string(value, static_cast<size_t>(length));
}

// The patched file is a different inode, so both the user attribute and the capability must have
// been set on it anew to read back equal.
TEST(PatchSystemName, KeepsTheProgramsExtendedAttributesAndCapabilities) {
    if (::geteuid() != 0) GTEST_SKIP() << "setting a file capability needs root";
    ScratchDir dir;
    std::string path = dir.Write("zebu", FakeProgram(100));
    const std::string capability = NetBindCapability();
    ASSERT_EQ(::setxattr(path.c_str(), "user.zebu.note", "kept", 4, 0), 0);
    ASSERT_EQ(::setxattr(path.c_str(), "security.capability", capability.data(),
                         capability.size(), 0),
              0);
    ASSERT_EQ(PatchSystemName(path, "NEW@"), PatchResult::kUpdated);
    EXPECT_EQ(AttributeOf(path, "user.zebu.note"), "kept");
    EXPECT_EQ(AttributeOf(path, "security.capability"), capability);
}

// A user may replace their own program, but not give the copy a capability: refused, and the
// program stays as it was.
TEST(PatchSystemName, ACapabilityThatCannotBeKeptIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "setting a file capability needs root";
    ScratchDir dir;
    const std::string original = FakeProgram(100);
    std::string path = dir.Write("zebu", original);
    const std::string capability = NetBindCapability();
    // The directory and the file are given to uid 65534, so the child, once it is that user, may
    // create and rename files there but may not set a capability on the copy; the patch must
    // refuse with kPermissionDenied and leave file, capability and directory as they were.
    ASSERT_EQ(::chown(dir.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::setxattr(path.c_str(), "security.capability", capability.data(),
                         capability.size(), 0),
              0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is set before the user, since after setuid a non-root process may no longer
        // change its group; exit status 200 marks that the switch failed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(200);
        ::_exit(FailureNumberOf([&] { PatchSystemName(path, "NEW@"); }));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), failure::kPermissionDenied);
    EXPECT_EQ(ReadAll(path), original);
    EXPECT_EQ(AttributeOf(path, "security.capability"), capability);
    EXPECT_EQ(dir.EntryCount(), 1u);
}

TEST(PatchSystemName, ADirectoryTheUserMayNotWriteIsPermissionDenied) {
    ScratchDir dir;
    const std::string original = FakeProgram(100);
    std::string path = dir.Write("zebu", original);
    ::chmod(dir.path().c_str(), 0555);
    // Run as an ordinary user: root may write anywhere.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only root switches to uid 65534, since root ignores directory permissions; an ordinary
        // user runs the check as itself. Exit 0 means the patch went through, which fails the
        // status check.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(200);
        try {
            PatchSystemName(path, "NEW@");
            ::_exit(0);
        } catch (const Failure& failure) {
            ::_exit(failure.Number());
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), failure::kPermissionDenied);
    EXPECT_EQ(ReadAll(path), original);
}

// The dialogue on the screen model, patching a stand-in program file.
struct Dialogue {
    ScratchDir dir;
    std::string program;
    Console console;
    int status = -1;

    explicit Dialogue(const std::string& bytes = FakeProgram(700))
        : program(dir.Write("zebu", bytes)) {}

    // The script lives only for this call, so the console's key source is set to it before and
    // back to nullptr after; AllRead checks that the dialogue took every key. at_wait is passed
    // the index of the key about to be read.
    void Run(std::vector<int> keys, std::function<void(size_t)> at_wait = {}) {
        ScriptedKeys script(std::move(keys), std::move(at_wait));
        console.keys = &script;
        status = ConfigureSystemName(console, program);
        EXPECT_TRUE(script.AllRead());
        console.keys = nullptr;
    }
    std::string Field() const { return ReadAll(program).substr(700, kSystemNameFieldSize); }
    // Trailing blanks are cut; for an all-blank row find_last_not_of gives npos, npos + 1 wraps to
    // 0 and the row becomes "".
    std::string Row(int row) const {
        std::string text = console.screen.RowText(row);
        return text.erase(text.find_last_not_of(' ') + 1);
    }
};

// Each character becomes one key code of its char value.
std::vector<int> Typed(const std::string& text) {
    return std::vector<int>(text.begin(), text.end());
}

std::vector<int> Then(std::vector<int> keys, const std::vector<int>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

TEST(SystemNameDialogue, StoresTheTypedNameAtItsRowsAndAttributes) {
    Dialogue d;
    uint8_t answer_attribute_while_waiting = 0;
    // The two leading blanks are typed but trimmed; "Night Owl BBS@" (14 bytes) covers bytes 2 to
    // 15, the old "Not Defined@" and the first "^&", leaving fourteen pairs.
    std::vector<int> keys = Then(Typed("  Night Owl BBS"), {key::kEnter, 'y'});
    d.Run(keys, [&](size_t i) {
        if (i == keys.size() - 1)
            answer_attribute_while_waiting = d.console.screen.At(12, 6).attribute;
    });
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.Field(), "P^Night Owl BBS@^&^&^&^&^&^&^&^&^&^&^&^&^&^&");
    const Screen& s = d.console.screen;
    EXPECT_EQ(d.Row(4), std::string(80, '\xC4'));
    EXPECT_EQ(d.Row(6), "This option will allow you to configure ZEBU.EXE to automatically place");
    EXPECT_EQ(d.Row(7), "the name of your BBS system at the top of ZEBU output report.");
    EXPECT_EQ(d.Row(8), "");
    EXPECT_EQ(d.Row(9), "You may press Esc to abort this function, if desired, and return to DOS.");
    EXPECT_EQ(d.Row(11), "Your System Name:  Night Owl BBS");
    // Columns 18 to 57 are the 40 columns of the name field; column 58, right after it, is back to
    // 0x07.
    for (int column = 18; column <= 57; ++column)
        EXPECT_EQ(s.At(11, column).attribute, 0x70) << column;
    EXPECT_EQ(s.At(11, 58).attribute, 0x07);
    EXPECT_EQ(d.Row(12), "OK?  Y");
    // The answer at row 12, column 6, has attribute 0x70 while the dialogue waits for the last key
    // and 0x07 once it is answered.
    EXPECT_EQ(answer_attribute_while_waiting, 0x70);
    EXPECT_EQ(s.At(12, 6).attribute, 0x07);
    EXPECT_EQ(d.Row(14), "Update completed " + d.program + " modified.");
}

TEST(SystemNameDialogue, EscInEitherFieldAbortsAndChangesNothing) {
    for (const std::vector<int>& keys :
         {Then(Typed("ABC"), {key::kEsc}), Then(Typed("ABC"), {key::kEnter, key::kEsc})}) {
        Dialogue d;
        const std::string before = ReadAll(d.program);
        d.Run(keys);
        EXPECT_EQ(d.status, 0);
        EXPECT_EQ(d.Row(14), "Aborted - System Name not changed.");
        EXPECT_EQ(ReadAll(d.program), before);
    }
}

TEST(SystemNameDialogue, OkLoopsBackUntilYes) {
    using namespace key;
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::string stored;
    };
    const std::vector<Case> cases = {
        // N, Enter, Tab and cursor keys at "OK?" go back to a fresh field with the text as edited.
        {"N then more typing",
         Then(Typed("AB"), {kEnter, 'n', kEnd, 'C', kEnter, kTab, kEnter, kUp, kEnter, 'Y'}),
         "ABC"},
        // Ctrl-A resumes where the last edit ended: after "AB".
        {"Ctrl-A", Then(Typed("AB"), {kEnter, 1, 'C', kEnter, 'y'}), "ABC"},
        // Ctrl-B resumes at the field's first column.
        {"Ctrl-B", Then(Typed("AB"), {kEnter, 2, 'Z', kEnter, 'y'}), "ZB"},
        // Ctrl-A after a resumed edit keeps the first character the field showed.
        {"Ctrl-A twice", Then(Typed("AB"), {kEnter, 1, kEnter, 1, 'C', kEnter, 'y'}), "ABC"},
    };
    for (const Case& c : cases) {
        Dialogue d;
        d.Run(c.keys);
        // Only "P^", the name and "@" are compared; what follows the end mark is left over from
        // the built field.
        EXPECT_EQ(d.Field().substr(0, c.stored.size() + 3), "P^" + c.stored + "@") << c.name;
    }
}

TEST(SystemNameDialogue, FortiethCharacterMovesToOkAndTheFieldKeepsItsLastByte) {
    Dialogue d;
    // A 40th character ends the field by itself, so no Enter comes before 'y'; "P^", the name and
    // "@" are 43 bytes, and byte 43 keeps the built "&".
    std::string name = "The Forty Character Bulletin Board Systm";
    ASSERT_EQ(name.size(), 40u);
    d.Run(Then(Typed(name), {'y'}));
    EXPECT_EQ(d.Field(), "P^" + name + "@&");
}

TEST(SystemNameDialogue, AllBlankNameStoresOnlyTheEndMark) {
    Dialogue d;
    // Enter on an empty field stores only "@", over the "N" of "Not Defined".
    d.Run({key::kEnter, 'Y'});
    EXPECT_EQ(d.Field(), "P^@ot Defined@^&^&^&^&^&^&^&^&^&^&^&^&^&^&^&");
}

TEST(SystemNameDialogue, ProgramWithoutLeadInFailsToUpdate) {
    // A file without "P^" is reported on row 14 with status 0, not thrown, and keeps its bytes.
    Dialogue d("nothing to find");
    d.Run(Then(Typed("X"), {key::kEnter, 'y'}));
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.Row(14), "Failed to update " + d.program);
    EXPECT_EQ(ReadAll(d.program), "nothing to find");
}

// A name from the environment gives, for one run, the field that -SN would have stored.
TEST(SystemNameForRun, IsTheFieldTheDialogueWouldStore) {
    const std::string forty = "The Forty Character Bulletin Board Systm";
    for (const std::string& name :
         {std::string("The Fido Factory"), std::string("  Padded  Name "), std::string("AB"),
          std::string("Owls@Night"), std::string("   "), forty}) {
        Dialogue d;
        std::vector<int> keys = Typed(name);
        // Enter ends a name shorter than 40 characters; a 40-character one moves to "OK?" by
        // itself. The cases include an inner "@", padding and a name of only blanks.
        if (name.size() < forty.size()) keys.push_back(key::kEnter);
        d.Run(Then(keys, {'y'}));
        EXPECT_EQ(SystemNameFieldForRun(kBuiltField, name.c_str()), d.Field()) << name;
    }
}

TEST(SystemNameForRun, StandsInForTheStoredName) {
    // Expected fields: an empty value lays "Not Defined@" over the first 12 bytes, so "S@" of
    // "BBS@" stays; "Owl@" covers "Nigh"; tab, CR and LF are dropped. The long name's first 40
    // characters end in the blank after "of", which is trimmed, so 39 characters and "@" fill
    // bytes 2 to 41 and the last "^&" stays.
    const std::string configured = "P^Night Owl BBS@^&^&^&^&^&^&^&^&^&^&^&^&^&^&";
    struct Case {
        const char* environment;
        std::string field;
    } cases[] = {
        {nullptr, configured},                                 // not set: the stored name
        {"", "P^Not Defined@S@^&^&^&^&^&^&^&^&^&^&^&^&^&^&"},  // set and empty: no name
        {"Owl", "P^Owl@t Owl BBS@^&^&^&^&^&^&^&^&^&^&^&^&^&^&"},
        {"Caf\xC3\xA9 \xE2\x96\x93", "P^Caf\x82 \xB2@wl BBS@^&^&^&^&^&^&^&^&^&^&^&^&^&^&"},
        {"Tab\there\r\n", "P^Tabhere@l BBS@^&^&^&^&^&^&^&^&^&^&^&^&^&^&"},
        {"The Fido Factory, the one at the end of the road",
         "P^The Fido Factory, the one at the end of@^&"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemNameFieldForRun(configured, c.environment), c.field)
            << (c.environment ? c.environment : "(unset)");
    }
}

TEST(SystemNameConfiguration, NeedsATerminal) {
    // Without a terminal the status is 1, one line that mentions "terminal" goes to plain_err, and
    // the screen is never cleared.
    Console console;  // no mirror: standard output is not a terminal
    console.plain_err = std::tmpfile();
    EXPECT_EQ(RunSystemNameConfiguration(console), 1);
    std::rewind(console.plain_err);
    char line[200] = {};
    ASSERT_NE(std::fgets(line, sizeof line, console.plain_err), nullptr);
    std::fclose(console.plain_err);
    EXPECT_NE(std::string(line).find("terminal"), std::string::npos);
    EXPECT_EQ(console.screen.ClearCount(), 0) << "nothing drawn";
}

}  // namespace
}  // namespace zebu
