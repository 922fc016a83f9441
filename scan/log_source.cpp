#include "scan/log_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "console/cp437.h"
#include "text/child_process.h"
#include "text/failure.h"

namespace zebu {

namespace {

// The first bytes that decide a log's format and line ends; also the copy's buffer size.
constexpr size_t kWindowSize = 64 * 1024;
constexpr const char* kCopyName = "ZEBULog.Tmp";
constexpr const char* kStandardInput = "-";
constexpr const char* kLogInArchive = "FD.LOG";

constexpr int kFirstLineRow = 15;
constexpr int kLinesColumn = 24;
constexpr int kLastLineRow = 23;
constexpr size_t kRowWidth = kScreenColumns - kLinesColumn + 1;  // from column 24 to the edge
constexpr int kDeviceUnavailable = 68;

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

bool IsBzip2(std::string_view bytes) {
    // "BZh", the block size digit, then the magic of the first block or of the stream's end.
    if (bytes.size() < 10 || !StartsWith(bytes, "BZh") || bytes[3] < '1' || bytes[3] > '9')
        return false;
    std::string_view after = bytes.substr(4, 6);
    return after == "\x31\x41\x59\x26\x53\x59" || after == "\x17\x72\x45\x38\x50\x90";
}

bool IsZstd(std::string_view bytes) {
    if (StartsWith(bytes, "\x28\xB5\x2F\xFD")) return true;
    // A skippable frame (0x184D2A50 to 0x184D2A5F, little-endian) may come first.
    return bytes.size() >= 4 && (static_cast<unsigned char>(bytes[0]) & 0xF0) == 0x50 &&
           bytes.substr(1, 3) == "\x2A\x4D\x18";
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    }
    return true;
}

// The name as the messages show it.
std::string Shown(const std::string& typed_name) {
    return typed_name == kStandardInput ? "standard input" : typed_name;
}

// ---- failures shown with lines below the box ----

[[noreturn]] void Fail(Console& console, int number, const std::vector<std::string>& texts) {
    ShowFailure(console, number, LinesBelowTheBox(texts, console.OnTerminal()));
    throw Failure::AlreadyShown(number);
}

[[noreturn]] void CannotDecompress(Console& console, const std::string& typed_name,
                                   const std::string& program) {
    Fail(console, failure::kDeviceIoError,
         {"Unable to decompress " + Shown(typed_name) + " with " + program});
}

// ---- reading and copying ----

// Up to kWindowSize bytes from a stream; fewer only at its end.
std::string ReadWindow(int fd, const std::string& name) {
    std::string window(kWindowSize, '\0');
    size_t filled = 0;
    while (filled < window.size()) {
        size_t got = ReadSome(fd, window.data() + filled, window.size() - filled, name);
        if (got == 0) break;
        filled += got;
    }
    window.resize(filled);
    return window;
}

// Writes `window` and the rest of the stream `from` to `to`, turning LF line ends into CR LF
// when asked.
void CopyStream(int to, const std::string& to_path, std::string_view window, int from,
                const std::string& name, bool convert_line_ends) {
    LineEndConverter converter;
    std::string converted;
    std::string buffer(kWindowSize, '\0');
    std::string_view piece = window;
    while (!piece.empty()) {
        if (convert_line_ends) {
            converted.clear();
            converter.Convert(piece, converted);
            WriteAll(to, converted, to_path);
        } else {
            WriteAll(to, piece, to_path);
        }
        piece = std::string_view(buffer.data(), ReadSome(from, buffer.data(), buffer.size(), name));
    }
}

// A file of the run's own under a hidden unique name in the current directory: the copy of a log
// is the sysop's business only.
TemporaryFile CreatePrivateFile() {
    TemporaryFile file = TemporaryFile::CreateBeside(kCopyName);
    if (::fchmod(file.Fd(), S_IRUSR | S_IWUSR) != 0) ThrowSystemFailure(errno, file.Path());
    return file;
}

// The log in `window` and the rest of the stream `fd`, as a private copy with CR LF line ends.
LogSource CopiedLog(std::string_view window, int fd, const std::string& name) {
    TemporaryFile copy = CreatePrivateFile();
    CopyStream(copy.Fd(), copy.Path(), window, fd, name, LinesEndInLfAlone(window));
    copy.CloseFd();
    return LogSource(std::move(copy));
}

void Rewind(int fd, const std::string& name) {
    if (::lseek(fd, 0, SEEK_SET) < 0) ThrowSystemFailure(errno, name);
}

// ---- programs that unpack a log ----

const char* UnpackingProgram(LogFormat format) {
    switch (format) {
        case LogFormat::Gzip:
            return "gzip";
        case LogFormat::Bzip2:
            return "bzip2";
        case LogFormat::Xz:
            return "xz";
        case LogFormat::Zstd:
            return "zstd";
        case LogFormat::Zip:
        case LogFormat::Plain:
            break;
    }
    return "unzip";
}

// The program's path, or the failure shown when it cannot be found.
std::string FindProgram(const char* program, const std::string& typed_name, Console& console) {
    std::optional<std::string> path = FindOnPath(program, SearchPath());
    if (!path) {
        Fail(console, failure::kFileNotFound,
             {"Unable to find " + std::string(program) + " to read " + Shown(typed_name)});
    }
    return *path;
}

enum class ChildEnd { Succeeded, Failed, NotStarted };

// Runs `spec` with its standard output into a pipe and hands the read end to `consume`.
template <typename Consume>
ChildEnd RunReadingOutput(ChildSpec spec, const std::string& name, Consume consume) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) ThrowSystemFailure(errno, name);
    FileDescriptor read_end(ends[0]);
    FileDescriptor write_end(ends[1]);
    spec.stdout_fd = write_end.Get();
    std::optional<ChildProcess> child = ChildProcess::Start(spec);
    write_end = FileDescriptor();  // the child's copy is the only writer left: its end is EOF
    if (!child) return ChildEnd::NotStarted;
    consume(read_end.Get());
    return child->Wait() ? ChildEnd::Succeeded : ChildEnd::Failed;
}

// Unpacks into `copy` what `spec` writes; the failure shown when the program fails.
// The log unpacked from what `spec` writes; the failure shown when the program fails.
LogSource CopyProgramOutput(const ChildSpec& spec, const std::string& typed_name,
                            Console& console) {
    const std::string program = spec.argv.front();
    std::optional<LogSource> log;
    ChildEnd end = RunReadingOutput(spec, typed_name, [&](int fd) {
        log.emplace(CopiedLog(ReadWindow(fd, typed_name), fd, typed_name));
    });
    if (end == ChildEnd::NotStarted) {
        Fail(console, failure::kDeviceIoError,
             {"Unable to start " + program + " to read " + Shown(typed_name)});
    }
    if (end == ChildEnd::Failed) CannotDecompress(console, typed_name, program);
    return std::move(*log);
}

LogSource Decompress(LogFormat format, int compressed_fd, const std::string& typed_name,
                     Console& console) {
    const char* program = UnpackingProgram(format);
    ChildSpec spec;
    spec.program = FindProgram(program, typed_name, console);
    spec.argv = {program, "-dc"};
    spec.stdin_fd = compressed_fd;
    return CopyProgramOutput(spec, typed_name, console);
}

// unzip reads the archive through /dev/stdin, which reopens the file on its standard input:
// no archive name reaches unzip, which would take it for a wildcard pattern. The empty
// password makes an encrypted member fail instead of asking on the terminal.
ChildSpec UnzipSpec(const std::string& unzip, int archive_fd, std::vector<std::string> arguments) {
    ChildSpec spec;
    spec.program = unzip;
    spec.argv = {"unzip"};
    spec.argv.insert(spec.argv.end(), arguments.begin(), arguments.end());
    spec.stdin_fd = archive_fd;
    return spec;
}

std::vector<std::string> ArchiveFiles(const std::string& listing) {
    std::vector<std::string> files;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos) end = listing.size();
        std::string name = listing.substr(start, end - start);
        if (!name.empty() && name.back() != '/') files.push_back(std::move(name));
        start = end + 1;
    }
    return files;
}

// An archive without members is nothing but the record that ends one.
bool IsEmptyArchive(int archive_fd, const std::string& typed_name) {
    char start[4];
    return ReadAt(archive_fd, start, sizeof start, 0, typed_name) == sizeof start &&
           std::string_view(start, sizeof start) == "PK\x05\x06";
}

std::string ArchiveListing(const std::string& unzip, int archive_fd, const std::string& typed_name,
                           Console& console) {
    std::string listing;
    ChildEnd end = RunReadingOutput(
        UnzipSpec(unzip, archive_fd, {"-Z1", "/dev/stdin"}), typed_name, [&](int fd) {
            std::string buffer(kWindowSize, '\0');
            while (size_t got = ReadSome(fd, buffer.data(), buffer.size(), typed_name))
                listing.append(buffer.data(), got);
        });
    if (end != ChildEnd::Succeeded) CannotDecompress(console, typed_name, "unzip");
    return listing;
}

LogSource UnpackArchive(int archive_fd, const std::string& typed_name, Console& console) {
    const std::string unzip = FindProgram("unzip", typed_name, console);
    std::vector<std::string> files;
    if (!IsEmptyArchive(archive_fd, typed_name))
        files = ArchiveFiles(ArchiveListing(unzip, archive_fd, typed_name, console));
    if (files.empty()) {
        Fail(console, failure::kFileNotFound,
             {"Unable to locate a log in " + Shown(typed_name) + ": it holds no file"});
    }
    std::string member = ChooseArchiveMember(files);
    if (member.empty()) {
        std::vector<std::string> texts = {"Unable to choose the log among the files of " +
                                          Shown(typed_name) + ":"};
        for (const std::string& file : files) texts.push_back("  " + file);
        Fail(console, failure::kFileNotFound, texts);
    }
    return CopyProgramOutput(
        UnzipSpec(unzip, archive_fd, {"-p", "-P", "", "/dev/stdin", LiteralUnzipPattern(member)}),
        typed_name, console);
}

// The log unpacked from the compressed file or archive `packed_fd` into a private copy.
LogSource Unpack(LogFormat format, int packed_fd, const std::string& typed_name, Console& console) {
    Rewind(packed_fd, typed_name);
    if (format == LogFormat::Zip) return UnpackArchive(packed_fd, typed_name, console);
    return Decompress(format, packed_fd, typed_name, console);
}

LogSource FromRegularFile(const std::string& path, int fd, const std::string& typed_name,
                          Console& console) {
    std::string window(kWindowSize, '\0');
    window.resize(ReadAt(fd, window.data(), window.size(), 0, typed_name));
    LogFormat format = DetectLogFormat(window);
    if (format != LogFormat::Plain) return Unpack(format, fd, typed_name, console);
    if (!LinesEndInLfAlone(window)) return LogSource(path);
    if (::lseek(fd, static_cast<off_t>(window.size()), SEEK_SET) < 0)
        ThrowSystemFailure(errno, typed_name);
    return CopiedLog(window, fd, typed_name);
}

// A log that can be read only once, as it arrives.
LogSource FromStream(int fd, const std::string& typed_name, Console& console) {
    std::string window = ReadWindow(fd, typed_name);
    LogFormat format = DetectLogFormat(window);
    if (format == LogFormat::Plain) return CopiedLog(window, fd, typed_name);
    // The packed bytes go to a file of their own first: the stream's first bytes are taken, and
    // an archive is read with seeks. It is removed once the log is unpacked.
    TemporaryFile packed = CreatePrivateFile();
    CopyStream(packed.Fd(), packed.Path(), window, fd, typed_name, /*convert_line_ends=*/false);
    return Unpack(format, packed.Fd(), typed_name, console);
}

// The file to read for `typed_name`, or the failure shown when there is none or no clear one.
std::string LocateLog(const std::string& typed_name, Console& console) {
    std::vector<std::string> files = FilesMatchingLogName(typed_name);
    if (files.size() == 1) return files.front();
    std::vector<std::string> texts = {"Unable to locate file " + typed_name};
    if (files.size() > 1) {
        texts.push_back("Several files differ from it only in letter case:");
        for (const std::string& file : files) texts.push_back("  " + BaseNameOf(file));
    }
    Fail(console, failure::kFileNotFound, texts);
}

// The log opened for reading; `path` receives the file it names (empty for standard input).
FileDescriptor OpenLog(const std::string& typed_name, std::string& path, Console& console) {
    int fd;
    if (typed_name == kStandardInput) {
        fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    } else {
        path = LocateLog(typed_name, console);
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) ThrowSystemFailure(errno, typed_name);
    FileDescriptor log(fd);
    // A log read from the keyboard is a slip (LOG=- without a pipe): the run would sit waiting
    // for typing. A log is piped in or named.
    if (::isatty(fd)) {
        Fail(console, kDeviceUnavailable, {"Unable to read the log from a terminal: pipe it in"});
    }
    return log;
}

// How many rows a text written from column 24 takes.
int RowsTaken(size_t length) {
    if (length <= kRowWidth) return 1;
    return 1 + static_cast<int>((length - kRowWidth + kScreenColumns - 1) / kScreenColumns);
}

std::string WithVisibleControlBytes(std::string text) {
    for (char& c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) c = '?';
    }
    return text;
}

}  // namespace

LogFormat DetectLogFormat(std::string_view first_bytes) {
    if (StartsWith(first_bytes, "\x1F\x8B\x08")) return LogFormat::Gzip;
    if (IsBzip2(first_bytes)) return LogFormat::Bzip2;
    if (StartsWith(first_bytes, std::string_view("\xFD"
                                                 "7zXZ\0",
                                                 6)))
        return LogFormat::Xz;
    if (IsZstd(first_bytes)) return LogFormat::Zstd;
    if (StartsWith(first_bytes, "PK\x03\x04") || StartsWith(first_bytes, "PK\x05\x06"))
        return LogFormat::Zip;
    return LogFormat::Plain;
}

bool LinesEndInLfAlone(std::string_view first_bytes) {
    return first_bytes.find('\n') != std::string_view::npos &&
           first_bytes.find("\r\n") == std::string_view::npos;
}

void LineEndConverter::Convert(std::string_view bytes, std::string& out) {
    while (!bytes.empty()) {
        size_t lf = bytes.find('\n');
        if (lf == std::string_view::npos) {
            out.append(bytes);
            after_cr_ = bytes.back() == '\r';
            return;
        }
        out.append(bytes.substr(0, lf));
        const bool cr_before = lf > 0 ? bytes[lf - 1] == '\r' : after_cr_;
        out.append(cr_before ? "\n" : "\r\n");
        after_cr_ = false;
        bytes.remove_prefix(lf + 1);
    }
}

std::vector<std::string> FilesMatchingLogName(const std::string& name) {
    if (name.empty()) return {};
    if (IsPresentNonDirectory(name)) return {name};
    const size_t slash = name.rfind('/');
    const std::string prefix = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    const std::string_view last_part = std::string_view(name).substr(prefix.size());
    std::vector<std::string> files;
    DIR* directory = ::opendir(prefix.empty() ? "." : prefix.c_str());
    if (directory == nullptr) return files;
    while (const dirent* entry = ::readdir(directory)) {
        if (EqualIgnoringCase(entry->d_name, last_part) &&
            IsPresentNonDirectory(prefix + entry->d_name)) {
            files.push_back(prefix + entry->d_name);
        }
    }
    ::closedir(directory);
    std::sort(files.begin(), files.end());
    return files;
}

std::string ChooseArchiveMember(const std::vector<std::string>& names) {
    std::vector<const std::string*> files, logs;
    for (const std::string& name : names) {
        if (name.empty() || name.back() == '/') continue;
        files.push_back(&name);
        if (EqualIgnoringCase(BaseNameOf(name), kLogInArchive)) logs.push_back(&name);
    }
    if (files.size() == 1) return *files.front();
    if (logs.size() == 1) return *logs.front();
    return {};
}

std::string LiteralUnzipPattern(std::string_view member) {
    std::string pattern;
    for (size_t i = 0; i < member.size(); ++i) {
        char c = member[i];
        if (c == '\\' || c == '*' || c == '?' || c == '[' || c == ']' || (i == 0 && c == '-'))
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

std::vector<BelowBoxLine> LinesBelowTheBox(const std::vector<std::string>& texts,
                                           bool on_terminal) {
    std::vector<BelowBoxLine> lines;
    int row = kFirstLineRow;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (!on_terminal) {
            lines.push_back({row++, kLinesColumn, WithVisibleControlBytes(texts[i])});
            continue;
        }
        std::string text = Utf8ToCp437(texts[i]);
        if (i > 0) text.resize(std::min(text.size(), kRowWidth));
        const int next_row = row + RowsTaken(text.size());
        const bool is_last = i + 1 == texts.size();
        // A line that is not the last leaves a row for the next one.
        if (next_row - 1 > kLastLineRow || (!is_last && next_row > kLastLineRow)) {
            lines.push_back(
                {row, kLinesColumn, "  ... and " + std::to_string(texts.size() - i) + " more"});
            break;
        }
        lines.push_back({row, kLinesColumn, std::move(text)});
        row = next_row;
    }
    return lines;
}

// ---- the log ----

LogSource OpenLogSource(const std::string& typed_name, Console& console) {
    std::string path;
    FileDescriptor log = OpenLog(typed_name, path, console);
    struct stat info {};
    if (::fstat(log.Get(), &info) != 0) ThrowSystemFailure(errno, typed_name);
    // Standard input is read from where it stands, even when it is a file.
    if (path.empty() || !S_ISREG(info.st_mode)) return FromStream(log.Get(), typed_name, console);
    return FromRegularFile(path, log.Get(), typed_name, console);
}

}  // namespace zebu
