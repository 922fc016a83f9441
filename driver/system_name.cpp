#include "driver/system_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/entry_field.h"
#include "console/banner.h"
#include "text/failure.h"
#include "text/file_io.h"
#include "text/format.h"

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

constexpr uint8_t kPromptAttribute = 0x07;
constexpr uint8_t kFieldAttribute = 0x70;
constexpr int kNameRow = 11;
constexpr int kNameColumn = 18;
constexpr int kOkRow = 12;
constexpr int kMessageRow = 14;

// The new program file until it has replaced the old one: removed if anything goes wrong.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!kept_) ::unlink(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& path() const { return path_; }
    void Keep() { kept_ = true; }

  private:
    std::string path_;
    bool kept_ = false;
};

std::string BaseNameOf(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

void SyncDirectory(const std::string& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // the rename is done; this only hastens it to the disk
    ::fsync(fd);
    ::close(fd);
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

PatchResult PatchSystemName(const std::string& path, std::string_view name_with_end_mark) {
    FileDescriptor old_file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (old_file.Get() < 0) ThrowSystemFailure(errno, path);
    struct stat old_status {};
    if (::fstat(old_file.Get(), &old_status) != 0) ThrowSystemFailure(errno, path);
    int64_t lead_in = FindLeadIn(old_file.Get(), path);
    if (lead_in < 0) return PatchResult::kNoLeadIn;

    std::string pattern = DirectoryOf(path) + "/." + BaseNameOf(path) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) ThrowSystemFailure(errno, path);
    FileDescriptor new_file(fd);
    TemporaryFile temporary(name.data());

    CopyWithPatch(old_file.Get(), path, new_file.Get(), temporary.path(), lead_in + 2,
                  name_with_end_mark);
    // The owner first: changing it may clear the set-id bits that the mode then puts back.
    if (::fchown(new_file.Get(), old_status.st_uid, old_status.st_gid) != 0) {
        // Only the owner's own files can be given away; a user's copy stays the user's.
    }
    if (::fchmod(new_file.Get(), old_status.st_mode & 07777) != 0)
        ThrowSystemFailure(errno, temporary.path());
    if (::fsync(new_file.Get()) != 0) ThrowSystemFailure(errno, temporary.path());
    new_file.Close(temporary.path());
    if (::rename(temporary.path().c_str(), path.c_str()) != 0) ThrowSystemFailure(errno, path);
    temporary.Keep();
    SyncDirectory(DirectoryOf(path));
    return PatchResult::kUpdated;
}

int ConfigureSystemName(Console& console, const std::string& executable) {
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

    std::string stored = std::string(TrimRight(TrimLeft(name))) + kEndMark;
    if (PatchSystemName(executable, stored) == PatchResult::kNoLeadIn) {
        return Finish(console, "Failed to update " + executable);
    }
    return Finish(console, "Update completed " + executable + " modified.");
}

int RunSystemNameConfiguration(Console& console) {
    if (!console.OnTerminal() || console.keys == nullptr) {
        std::fputs("ZEBU -SN asks for the system name on a terminal; nothing was changed.\n",
                   console.plain_err);
        return 1;
    }
    return ConfigureSystemName(console, OwnPath());
}

}  // namespace zebu
