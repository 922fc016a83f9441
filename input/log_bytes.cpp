#include "input/log_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "input/archive.h"
#include "input/log_name.h"
#include "text/failure.h"

namespace zebu {

namespace {

constexpr size_t kCopyBufferSize = 64 * 1024;

[[noreturn]] void Fail(int number, std::string line) {
    throw Failure::Explained(number, {std::move(line)});
}

std::string ProgramPath(const char* program, const std::string& name) {
    std::optional<std::string> path = FindOnPath(program, SearchPath());
    if (!path) {
        Fail(failure::kFileNotFound,
             "Unable to find " + std::string(program) + " to read " + ShownLogName(name));
    }
    return *path;
}

// Up to `size` bytes from `fd`; fewer only at its end.
size_t ReadUpTo(int fd, char* buffer, size_t size, const std::string& name) {
    size_t filled = 0;
    while (filled < size) {
        size_t got = ReadSome(fd, buffer + filled, size - filled, name);
        if (got == 0) break;
        filled += got;
    }
    return filled;
}

std::string ReadUpTo(int fd, size_t size, const std::string& name) {
    std::string bytes(size, '\0');
    bytes.resize(ReadUpTo(fd, bytes.data(), size, name));
    return bytes;
}

struct Pipe {
    FileDescriptor read_end;
    FileDescriptor write_end;
};

Pipe MakePipe(const std::string& name) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) ThrowSystemFailure(errno, name);
    return {FileDescriptor(ends[0]), FileDescriptor(ends[1])};
}

// What an unzip listing says: the archive's files.
std::vector<std::string> ListArchive(const std::string& unzip, int archive_fd,
                                     const std::string& name) {
    Pipe output = MakePipe(name);
    ChildSpec spec;
    spec.program = unzip;
    spec.argv = {"unzip", "-Z1", "/dev/stdin"};
    spec.stdin_fd = archive_fd;
    spec.stdout_fd = output.write_end.Get();
    std::optional<ChildProcess> child = ChildProcess::Start(spec);
    output.write_end = FileDescriptor();  // the child's copy is the only writer left
    if (!child) Fail(failure::kDeviceIoError, "Unable to start unzip to read " + ShownLogName(name));
    std::string listing;
    std::string buffer(kCopyBufferSize, '\0');
    while (size_t got = ReadSome(output.read_end.Get(), buffer.data(), buffer.size(), name))
        listing.append(buffer.data(), got);
    if (!child->Wait()) {
        Fail(failure::kDeviceIoError, "Unable to decompress " + ShownLogName(name) + " with unzip");
    }
    return ArchiveFiles(listing);
}

// Starts `spec` into `child`; false when it could not be started.
bool StartChild(std::optional<ChildProcess>& child, const ChildSpec& spec) {
    child.reset();
    std::optional<ChildProcess> started = ChildProcess::Start(spec);
    if (started) child.emplace(std::move(*started));
    return child.has_value();
}

bool IsEmptyArchive(std::string_view first_bytes) {
    return first_bytes.substr(0, 4) == "PK\x05\x06";
}

}  // namespace

LogBytes LogBytes::Open(const std::string& name, const std::string& path,
                        bool standard_input_closed) {
    LogBytes log;
    log.name_ = name;
    log.path_ = path;
    int fd;
    if (path.empty()) {
        if (standard_input_closed) {
            Fail(failure::kBadFileNameOrNumber, "Unable to read the log: standard input is closed");
        }
        fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    } else {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) ThrowSystemFailure(errno, name);
    log.fd_ = FileDescriptor(fd);
    // A log read from the keyboard is a slip (LOG=- without a pipe): the run would sit waiting
    // for typing. A log is piped in or named.
    if (::isatty(fd)) {
        Fail(failure::kDeviceUnavailable, "Unable to read the log from a terminal: pipe it in");
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) ThrowSystemFailure(errno, name);
    log.regular_ = !path.empty() && S_ISREG(info.st_mode);
    if (log.regular_) {
        log.first_bytes_.resize(kFormatSignatureSize);
        log.first_bytes_.resize(
            ReadAt(fd, log.first_bytes_.data(), log.first_bytes_.size(), 0, name));
        log.format_ = DetectLogFormat(log.first_bytes_);
        if (log.format_ == LogFormat::Plain && info.st_size > 0) log.limit_ = info.st_size;
        if (log.format_ != LogFormat::Plain) log.Program();
    }
    return log;
}

LogBytes LogBytes::FromMemory(std::string name, std::string_view bytes) {
    LogBytes log;
    log.name_ = std::move(name);
    log.from_memory_ = true;
    log.memory_ = bytes;
    log.started_ = true;
    return log;
}

const std::string& LogBytes::Program() {
    if (program_.empty()) program_ = ProgramPath(UnpackingProgram(format_), name_);
    return program_;
}

void LogBytes::Start() {
    started_ = true;
    if (!regular_) {
        StartStream();
    } else if (format_ != LogFormat::Plain) {
        StartUnpacking(fd_.Get());
    }
    ReadWindow();
    lf_alone_ = LinesEndInLfAlone(window_);
}

// A stream's first bytes tell its format; they are delivered, or handed to what unpacks it.
void LogBytes::StartStream() {
    first_bytes_ = ReadUpTo(fd_.Get(), kFormatSignatureSize, name_);
    format_ = DetectLogFormat(first_bytes_);
    switch (format_) {
        case LogFormat::Plain:
            window_ = first_bytes_;
            return;
        case LogFormat::Zip:
            CopyArchive(first_bytes_);
            StartUnzip(archive_copy_->Fd());
            return;
        default:
            StartFeeder(first_bytes_);
            return;
    }
}

void LogBytes::StartUnpacking(int packed_fd) {
    if (format_ == LogFormat::Zip) return StartUnzip(packed_fd);
    if (::lseek(packed_fd, 0, SEEK_SET) < 0) ThrowSystemFailure(errno, name_);
    StartProgram({UnpackingProgram(format_), "-dc"}, packed_fd);
}

// unzip reads the archive through /dev/stdin, which reopens the file on its standard input: no
// archive name reaches unzip, which would take it for a wildcard pattern. An archive of one file
// is extracted without naming it (a name may hold bytes that unzip's listing does not give back
// as they are). The empty password makes an encrypted member fail instead of asking on the
// terminal.
void LogBytes::StartUnzip(int archive_fd) {
    const std::string& unzip = Program();
    std::vector<std::string> files;
    if (!IsEmptyArchive(first_bytes_)) files = ListArchive(unzip, archive_fd, name_);
    if (files.empty()) {
        Fail(failure::kFileNotFound,
             "Unable to locate a log in " + ShownLogName(name_) + ": it holds no file");
    }
    std::vector<std::string> argv = {"unzip", "-p", "-P", "", "/dev/stdin"};
    if (files.size() > 1) {
        std::string member = ChooseArchiveMember(files);
        if (member.empty()) {
            std::vector<std::string> lines = {"Unable to choose the log among the files of " +
                                              ShownLogName(name_) + ":"};
            for (const std::string& file : files) lines.push_back("  " + file);
            throw Failure::Explained(failure::kFileNotFound, std::move(lines));
        }
        argv.push_back(LiteralUnzipPattern(member));
    }
    StartProgram(argv, archive_fd);
}

// The decompressor reads a pipe: first the bytes that told the format, then, through `cat`,
// the rest of the stream as it arrives.
void LogBytes::StartFeeder(std::string_view first_bytes) {
    Program();
    const std::string cat = ProgramPath("cat", name_);
    Pipe packed = MakePipe(name_);
    WriteAll(packed.write_end.Get(), first_bytes, name_);  // a few bytes: the pipe holds them
    ChildSpec spec;
    spec.program = cat;
    spec.argv = {"cat"};
    spec.stdin_fd = fd_.Get();
    spec.stdout_fd = packed.write_end.Get();
    if (!StartChild(feeder_, spec)) Fail(failure::kDeviceIoError, "Unable to start cat to read " + ShownLogName(name_));
    packed.write_end = FileDescriptor();
    StartProgram({UnpackingProgram(format_), "-dc"}, packed.read_end.Get());
}

void LogBytes::StartProgram(const std::vector<std::string>& argv, int input_fd) {
    Pipe output = MakePipe(name_);
    ChildSpec spec;
    spec.program = Program();
    spec.argv = argv;
    spec.stdin_fd = input_fd;
    spec.stdout_fd = output.write_end.Get();
    if (!StartChild(unpacker_, spec)) {
        Fail(failure::kDeviceIoError,
             "Unable to start " + argv.front() + " to read " + ShownLogName(name_));
    }
    unpacked_ = std::move(output.read_end);
    unpacked_ended_ = false;
}

// unzip reads an archive with seeks: one that arrives as a stream is copied first.
void LogBytes::CopyArchive(std::string_view first_bytes) {
    archive_copy_.emplace(name_);
    archive_copy_->Append(first_bytes);
    std::string buffer(kCopyBufferSize, '\0');
    while (size_t got = ReadSome(fd_.Get(), buffer.data(), buffer.size(), name_)) {
        archive_copy_->Append(std::string_view(buffer.data(), got));
        if (observer_ != nullptr) observer_->BytesRead(name_, archive_copy_->Size());
    }
    archive_copy_->Flush();
    fd_ = FileDescriptor();  // the stream is spent; the copy stands for it from now on
}

// The first bytes of what is delivered, which decide the line ends.
void LogBytes::ReadWindow() {
    size_t filled = window_.size();
    window_.resize(kLineEndWindowSize);
    while (filled < window_.size()) {
        size_t got = ReadSource(window_.data() + filled, window_.size() - filled);
        if (got == 0) break;
        filled += got;
    }
    window_.resize(filled);
    window_used_ = 0;
}

size_t LogBytes::ReadUnpacked(char* buffer, size_t size) {
    if (unpacked_ended_) return 0;
    size_t got = ReadSome(unpacked_.Get(), buffer, size, name_);
    if (got == 0) {
        unpacked_ended_ = true;
        FinishUnpacking();
    }
    return got;
}

void LogBytes::FinishUnpacking() {
    unpacked_ = FileDescriptor();
    const bool succeeded = unpacker_->Wait();
    unpacker_.reset();
    if (feeder_) {
        // After a decompressor that read its input to the end, `cat` has ended too; after one
        // that gave up, `cat` may wait on a stream that never ends, and is stopped.
        if (succeeded) feeder_->Wait();
        feeder_.reset();
    }
    if (!succeeded) {
        Fail(failure::kDeviceIoError, "Unable to decompress " + ShownLogName(name_) + " with " +
                                          UnpackingProgram(format_));
    }
}

// The log's bytes before their line ends are converted: the window first, then the rest.
size_t LogBytes::ReadDecoded(char* buffer, size_t size) {
    if (window_used_ < window_.size()) {
        size_t n = std::min(size, window_.size() - window_used_);
        std::memcpy(buffer, window_.data() + window_used_, n);
        window_used_ += n;
        return n;
    }
    return ReadSource(buffer, size);
}

// The log's bytes after the window, from where they come.
size_t LogBytes::ReadSource(char* buffer, size_t size) {
    if (from_memory_) {
        size_t n = std::min(size, memory_.size() - static_cast<size_t>(offset_));
        std::memcpy(buffer, memory_.data() + offset_, n);
        offset_ += static_cast<int64_t>(n);
        return n;
    }
    if (format_ != LogFormat::Plain) return ReadUnpacked(buffer, size);
    if (fd_.Get() < 0) return 0;
    if (!regular_) return ReadSome(fd_.Get(), buffer, size, name_);
    if (limit_ >= 0) size = static_cast<size_t>(std::min<int64_t>(size, limit_ - offset_));
    if (size == 0) return 0;
    size_t got = ReadAt(fd_.Get(), buffer, size, offset_, name_);
    offset_ += static_cast<int64_t>(got);
    return got;
}

size_t LogBytes::Read(char* buffer, size_t size) {
    if (!started_) Start();
    size_t got;
    if (!lf_alone_) {
        got = ReadDecoded(buffer, size);
    } else {
        raw_.resize(size / 2);
        got = converter_.Convert(std::string_view(raw_.data(), ReadDecoded(raw_.data(), size / 2)),
                                 buffer);
    }
    count_ += static_cast<int64_t>(got);
    if (tap_ != nullptr && got > 0) tap_->Take(std::string_view(buffer, got));
    if (observer_ != nullptr) observer_->BytesRead(name_, count_);
    return got;
}

void LogBytes::ReadAgain() {
    count_ = 0;
    converter_ = LineEndConverter();
    if (from_memory_ || format_ == LogFormat::Plain) {
        window_used_ = 0;
        offset_ = from_memory_ ? 0 : static_cast<int64_t>(window_.size());
        return;
    }
    unpacker_.reset();
    unpacked_ = FileDescriptor();
    window_.clear();
    StartUnpacking(archive_copy_ ? archive_copy_->Fd() : fd_.Get());
    ReadWindow();
}

void LogBytes::Close() {
    feeder_.reset();
    unpacker_.reset();
    unpacked_ = FileDescriptor();
    unpacked_ended_ = true;
    archive_copy_.reset();
    fd_ = FileDescriptor();
    window_.clear();
    window_used_ = 0;
    memory_ = {};
    offset_ = 0;
}

}  // namespace zebu
