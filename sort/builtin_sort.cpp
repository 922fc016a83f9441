#include "sort/builtin_sort.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "text/failure.h"

namespace zebu {

namespace {

constexpr size_t kIoBufferSize = 64 * 1024;

// A file descriptor that is closed when it goes out of scope.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// Reads whole lines (without their LF) from a descriptor through a fixed buffer.
class LineInput {
  public:
    LineInput(int fd, std::string path) : fd_(fd), path_(std::move(path)), buffer_(kIoBufferSize) {}

    // The next line into `line`; false when the input is exhausted.
    bool Next(std::string& line) {
        line.clear();
        bool any = false;
        for (;;) {
            if (pos_ == end_ && !Fill()) return any;
            any = true;
            const char* start = buffer_.data() + pos_;
            const void* lf = std::memchr(start, '\n', end_ - pos_);
            if (lf != nullptr) {
                size_t length = static_cast<const char*>(lf) - start;
                line.append(start, length);
                pos_ += length + 1;
                return true;
            }
            line.append(start, end_ - pos_);
            pos_ = end_;
        }
    }

  private:
    bool Fill() {
        for (;;) {
            ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
            if (got < 0) {
                if (errno == EINTR) continue;
                ThrowSystemFailure(errno, path_);
            }
            pos_ = 0;
            end_ = static_cast<size_t>(got);
            return got > 0;
        }
    }

    int fd_;
    std::string path_;
    std::vector<char> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
};

// Writes lines, each followed by LF, through a fixed buffer.
class LineOutput {
  public:
    LineOutput(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
        buffer_.reserve(kIoBufferSize);
    }

    void Put(std::string_view line) {
        if (buffer_.size() + line.size() + 1 > kIoBufferSize) Flush();
        if (line.size() + 1 > kIoBufferSize) {
            WriteAll(line);
            WriteAll("\n");
            return;
        }
        buffer_.append(line);
        buffer_.push_back('\n');
    }

    void Flush() {
        WriteAll(buffer_);
        buffer_.clear();
    }

  private:
    void WriteAll(std::string_view bytes) {
        while (!bytes.empty()) {
            ssize_t written = ::write(fd_, bytes.data(), bytes.size());
            if (written < 0) {
                if (errno == EINTR) continue;
                ThrowSystemFailure(errno, path_);
            }
            bytes.remove_prefix(static_cast<size_t>(written));
        }
    }

    int fd_;
    std::string path_;
    std::string buffer_;
};

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// An unnamed temporary file: created next to the output and unlinked at once.
Descriptor CreateRunFile(const std::string& directory) {
    std::string name = directory + "/ZEBUsort.XXXXXX";
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) ThrowSystemFailure(errno, name);
    ::unlink(name.c_str());
    return Descriptor(fd);
}

void Rewind(const Descriptor& run, const std::string& directory) {
    if (::lseek(run.Get(), 0, SEEK_SET) < 0) ThrowSystemFailure(errno, directory);
}

// The lines of one run, held in one block of bytes with an index of where each line is.
class RunBuffer {
    struct Span {
        size_t offset;
        size_t size;
    };

  public:
    // What one more line costs besides its bytes: its index entry, with room for the index to
    // grow, so that even a file of empty lines keeps to the budget.
    static constexpr size_t kIndexBytesPerLine = 2 * sizeof(Span);

    explicit RunBuffer(size_t capacity) { bytes_.reserve(capacity); }

    bool Empty() const { return lines_.empty(); }
    size_t MemoryUsed() const { return bytes_.size() + kIndexBytesPerLine * lines_.size(); }
    void Add(std::string_view line) {
        lines_.push_back({bytes_.size(), line.size()});
        bytes_.append(line);
    }
    // Sorts the lines (unsigned byte order) and writes them; the buffer is then empty.
    void SortInto(LineOutput& out) {
        auto view = [this](const Span& s) {
            return std::string_view(bytes_).substr(s.offset, s.size);
        };
        std::sort(lines_.begin(), lines_.end(),
                  [&](const Span& a, const Span& b) { return view(a) < view(b); });
        for (const Span& s : lines_) out.Put(view(s));
        out.Flush();
        lines_.clear();
        bytes_.clear();
    }

  private:
    std::string bytes_;
    std::vector<Span> lines_;
};

// Merges the runs into `out`: repeatedly writes the smallest current line of all runs.
void MergeRuns(std::vector<Descriptor>& runs, LineOutput& out, const std::string& directory) {
    struct Source {
        LineInput input;
        std::string line;
        bool live;
    };
    std::vector<Source> sources;
    sources.reserve(runs.size());
    for (Descriptor& run : runs) {
        Rewind(run, directory);
        sources.push_back({LineInput(run.Get(), directory), {}, false});
        sources.back().live = sources.back().input.Next(sources.back().line);
    }
    for (;;) {
        Source* smallest = nullptr;
        for (Source& s : sources) {
            if (s.live && (smallest == nullptr || s.line < smallest->line)) smallest = &s;
        }
        if (smallest == nullptr) break;
        out.Put(smallest->line);
        smallest->live = smallest->input.Next(smallest->line);
    }
    out.Flush();
}

}  // namespace

void SortFileLines(const std::string& input, const std::string& output, const SortLimits& limits) {
    size_t fan_in = std::max<size_t>(limits.MergeFanIn, 2);
    std::string directory = DirectoryOf(output);

    Descriptor in(::open(input.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) ThrowSystemFailure(errno, input);
    LineInput lines(in.Get(), input);

    // Cut the input into sorted runs; a single run goes straight to the output.
    RunBuffer buffer(limits.RunBytes);
    std::vector<Descriptor> runs;
    std::string line;
    while (lines.Next(line)) {
        if (!buffer.Empty() &&
            buffer.MemoryUsed() + line.size() + RunBuffer::kIndexBytesPerLine > limits.RunBytes) {
            runs.push_back(CreateRunFile(directory));
            LineOutput run_out(runs.back().Get(), directory);
            buffer.SortInto(run_out);
        }
        buffer.Add(line);
    }

    Descriptor out(::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (out.Get() < 0) ThrowSystemFailure(errno, output);
    LineOutput sorted(out.Get(), output);
    if (runs.empty()) {
        buffer.SortInto(sorted);
    } else {
        if (!buffer.Empty()) {
            runs.push_back(CreateRunFile(directory));
            LineOutput run_out(runs.back().Get(), directory);
            buffer.SortInto(run_out);
        }
        // Merge at most `fan_in` runs at a time, so the merge buffers stay bounded too.
        while (runs.size() > fan_in) {
            std::vector<Descriptor> group;
            for (size_t i = 0; i < fan_in; ++i) group.push_back(std::move(runs[i]));
            runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(fan_in));
            Descriptor merged = CreateRunFile(directory);
            LineOutput merged_out(merged.Get(), directory);
            MergeRuns(group, merged_out, directory);
            runs.push_back(std::move(merged));
        }
        MergeRuns(runs, sorted, directory);
    }
    // close() is the last place where a delayed write error can show.
    if (::close(out.Release()) != 0 && errno != EINTR) ThrowSystemFailure(errno, output);
}

}  // namespace zebu
