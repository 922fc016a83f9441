#include "driver/system_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/banner.h"
#include "console/cp437.h"
#include "console/entry_field.h"
#include "text/failure.h"
#include "text/file_io.h"
#include "text/format.h"
#include "text/program_info.h"

// The name field lives in an ELF note of its own. The linker puts note sections right after the
// file's headers, ahead of all code and data, so the field is the first "P^" in the file as long
// as no earlier note holds those bytes (the build leaves out the build-id note, whose bytes are
// random). The note is loaded with the program, so the field is also read from memory.
asm(R"(
    .pushsection .note.zebu.system-name, "a", @note
    .balign 4
    .long 5
    .long 44
    .long 0x4e53
    .asciz "ZEBU"
    .balign 4
    .globl zebu_system_name_field
    .hidden zebu_system_name_field
zebu_system_name_field:
    .ascii "P^Not Defined@^&^&^&^&^&^&^&^&^&^&^&^&^&^&^&"
    .balign 4
    .popsection
)");

extern "C" const char zebu_system_name_field[44] __attribute__((visibility("hidden")));

namespace zebu {

namespace {

// The lead-in, spelt so that the search key is no string of its own in the program's data.
constexpr char kLeadInFirst = 'P';
constexpr char kLeadInSecond = '^';
constexpr char kEndMark = '@';
constexpr size_t kNameOffset = 2;  // the name follows the lead-in

constexpr uint8_t kPromptAttribute = 0x07;
constexpr uint8_t kFieldAttribute = 0x70;
constexpr int kNameRow = 11;
constexpr int kNameColumn = 18;
constexpr int kOkRow = 12;
constexpr int kMessageRow = 14;

// Copies the old file into the new one block by block, with `patch` laid over the bytes from
// `patch_offset` on. A patch reaching past the old end makes the file longer.
void CopyWithPatch(int from, const std::string& from_path, int to, const std::string& to_path,
                   int64_t patch_offset, std::string_view patch) {
    std::vector<char> block(64 * 1024);
    int64_t offset = 0;
    for (;;) {
        size_t got = ReadAt(from, block.data(), block.size(), offset, from_path);
        if (got == 0) break;
        int64_t block_end = offset + static_cast<int64_t>(got);
        int64_t patch_end = patch_offset + static_cast<int64_t>(patch.size());
        for (int64_t at = std::max(offset, patch_offset); at < std::min(block_end, patch_end);
             ++at) {
            block[static_cast<size_t>(at - offset)] = patch[static_cast<size_t>(at - patch_offset)];
        }
        WriteAll(to, std::string_view(block.data(), got), to_path);
        offset = block_end;
    }
    int64_t patch_end = patch_offset + static_cast<int64_t>(patch.size());
    if (patch_end > offset) {
        size_t first = static_cast<size_t>(offset - patch_offset);
        WriteAll(to, patch.substr(first), to_path);
    }
}

void WriteAt(Screen& screen, int row, int column, std::string_view text) {
    screen.MoveCursor(row, column);
    screen.Write(text);
}

// The closing line of the dialogue; the cursor ends on the row below it.
int Finish(Console& console, std::string_view message) {
    Screen& screen = console.screen;
    screen.SetColors(7, 0);
    WriteAt(screen, kMessageRow, 1, message);
    screen.EndLine();
    screen.SetCursorVisible(true);
    console.Present();
    return 0;
}

void ShowExplanation(Screen& screen) {
    WriteAt(screen, 4, 1, std::string(kScreenColumns, '\xC4'));
    WriteAt(screen, 6, 1,
            "This option will allow you to configure ZEBU.EXE to automatically place");
    WriteAt(screen, 7, 1, "the name of your BBS system at the top of ZEBU output report.");
    WriteAt(screen, 9, 1,
            "You may press Esc to abort this function, if desired, and return to DOS.");
}

}  // namespace

std::string_view StoredSystemNameField() {
    return std::string_view(zebu_system_name_field, kSystemNameFieldSize);
}

std::string StoredName(std::string_view typed) {
    return std::string(TrimRight(TrimLeft(typed))) + kEndMark;
}

std::string SystemNameFieldForRun(std::string_view stored_field,
                                  const char* name_from_environment) {
    std::string field(stored_field);
    if (name_from_environment == nullptr) return field;
    // The report shows no name for a field that holds "Not Defined".
    std::string name = *name_from_environment == '\0' ? "Not Defined" : "";
    for (char c : Utf8ToCp437(name_from_environment)) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) name.push_back(c);  // what the name field takes
    }
    name.resize(std::min(name.size(), static_cast<size_t>(kSystemNameWidth)));
    const std::string stored = StoredName(name);
    field.replace(kNameOffset, stored.size(), stored);
    return field;
}

std::string OwnPath() {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

int64_t FindLeadIn(int fd, const std::string& path, size_t block_size) {
    if (block_size < 3) block_size = 3;  // each block must move the search on
    std::vector<char> block(block_size);
    int64_t start = 0;
    for (;;) {
        size_t got = ReadAt(fd, block.data(), block.size(), start, path);
        for (size_t i = 0; i + 1 < got; ++i) {
            if (block[static_cast<size_t>(i)] == kLeadInFirst &&
                block[static_cast<size_t>(i) + 1] == kLeadInSecond) {
                return start + static_cast<int64_t>(i);
            }
        }
        if (got < block.size()) return -1;  // the end of the file
        start += static_cast<int64_t>(got) - 2;
    }
}

namespace {

// The extended attributes of the open file `from` (file capabilities, security labels, ACLs) on
// the open file `to`. One that cannot be given is a failure: the patched program would otherwise
// lose what it may do.
void CopyExtendedAttributes(int from, int to, const std::string& path) {
    ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size < 0) {
        if (errno == ENOTSUP) return;  // a file system without them: nothing to keep
        ThrowSystemFailure(errno, path);
    }
    std::vector<char> names(static_cast<size_t>(size));
    size = ::flistxattr(from, names.data(), names.size());
    if (size < 0) ThrowSystemFailure(errno, path);
    for (size_t at = 0; at < static_cast<size_t>(size); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        ssize_t length = ::fgetxattr(from, name, nullptr, 0);
        if (length < 0) ThrowSystemFailure(errno, path);
        std::vector<char> value(static_cast<size_t>(length));
        length = ::fgetxattr(from, name, value.data(), value.size());
        if (length < 0 || ::fsetxattr(to, name, value.data(), static_cast<size_t>(length), 0) != 0)
            ThrowSystemFailure(errno, path);
    }
}

// The copy takes the program's owner, group, mode and extended attributes; a copy that cannot
// have all of them (another user's program in a directory this user may write, a capability that
// only root may set) is refused rather than put in its place.
void GiveOldIdentity(int old_fd, const PendingFile& copy, const struct stat& old_status,
                     const std::string& path) {
    // The owner first: changing it may clear the set-id bits and capabilities that the mode and
    // the attributes then put back.
    if (::fchown(copy.Fd(), old_status.st_uid, old_status.st_gid) != 0)
        ThrowSystemFailure(errno, path);
    if (::fchmod(copy.Fd(), old_status.st_mode & 07777) != 0) ThrowSystemFailure(errno, path);
    CopyExtendedAttributes(old_fd, copy.Fd(), path);
    struct stat new_status {};
    if (::fstat(copy.Fd(), &new_status) != 0) ThrowSystemFailure(errno, path);
    if (new_status.st_uid != old_status.st_uid || new_status.st_gid != old_status.st_gid ||
        (new_status.st_mode & 07777) != (old_status.st_mode & 07777)) {
        throw Failure(failure::kPermissionDenied, path);
    }
}

}  // namespace

PatchResult PatchSystemName(const std::string& path, std::string_view name_with_end_mark) {
    // Only a user who may write the program itself may change it, even where the directory
    // would let them put a copy in its place.
    if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) ThrowSystemFailure(errno, path);
    FileDescriptor old_file = OpenRegularFileForReading(path);
    struct stat old_status {};
    if (::fstat(old_file.Get(), &old_status) != 0) ThrowSystemFailure(errno, path);
    int64_t lead_in = FindLeadIn(old_file.Get(), path);
    if (lead_in < 0) return PatchResult::kNoLeadIn;

    // The new program file has no name until it replaces the old one: anything that goes wrong
    // before, a signal or a kill included, leaves nothing of it.
    PendingFile copy = PendingFile::CreateFor(path);
    CopyWithPatch(old_file.Get(), path, copy.Fd(), path, lead_in + kNameOffset,
                  name_with_end_mark);
    GiveOldIdentity(old_file.Get(), copy, old_status, path);
    copy.Publish();
    return PatchResult::kUpdated;
}

int ConfigureSystemName(Console& console, const std::string& executable) {
    KeyReading reading(console.keys);  // the terminal in raw mode for the whole dialogue
    Screen& screen = console.screen;
    ShowBanner(console);
    ShowExplanation(screen);

    TextEntryState field_state;
    std::string name(kSystemNameWidth, ' ');
    int key = 0;
    for (;;) {
        // The label's closing blank is the field's first cell: it is not written again, so a
        // resumed field keeps its first character.
        WriteAt(screen, kNameRow, 1, "Your System Name:");
        int used_length = 0;
        TextEntryField(console, field_state, name, used_length, key, false, false, kFieldAttribute,
                       kFieldAttribute, kNameRow, kNameColumn);
        if (key == key::kEsc) return Finish(console, "Aborted - System Name not changed.");
        std::string answer = "N";
        YesNoField(console, answer, "OK?  ", key, kPromptAttribute, kFieldAttribute, kOkRow, 1);
        if (key == key::kEsc) return Finish(console, "Aborted - System Name not changed.");
        if (answer[0] == 'Y') break;
    }

    if (PatchSystemName(executable, StoredName(name)) == PatchResult::kNoLeadIn) {
        return Finish(console, "Failed to update " + executable);
    }
    return Finish(console, "Update completed " + executable + " modified.");
}

int RunSystemNameConfiguration(Console& console) {
    if (!console.OnTerminal() || console.keys == nullptr) {
        WriteErrorLine(console.plain_err, kZebuProgram,
                       "-SN asks for the system name on a terminal; nothing was changed.");
        return 1;
    }
    return ConfigureSystemName(console, OwnPath());
}

}  // namespace zebu
