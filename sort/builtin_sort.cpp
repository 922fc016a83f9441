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
#include "text/file_io.h"
#include "text/line_reader.h"

namespace zebu {

namespace {

constexpr size_t kIoBufferSize = 64 * 1024;

// Writes lines, each followed by LF, through a fixed buffer.
class LineOutput {
  public:
    LineOutput(int fd, std::string path) : fd_(fd), path_(std::move(path)) {
        buffer_.reserve(kIoBufferSize);
    }

    void Put(std::string_view line) {
        if (buffer_.size() + line.size() + 1 > kIoBufferSize) Flush();
        if (line.size() + 1 > kIoBufferSize) {
            WriteAll(fd_, line, path_);
            WriteAll(fd_, "\n", path_);
            return;
        }
        buffer_.append(line);
        buffer_.push_back('\n');
    }

    void Flush() {
        WriteAll(fd_, buffer_, path_);
        buffer_.clear();
    }

  private:
    int fd_;
    std::string path_;
    std::string buffer_;
};

// An unnamed temporary file: created next to the output and unlinked at once.
FileDescriptor CreateRunFile(const std::string& directory) {
    std::string name = directory + "/ZEBUsort.XXXXXX";
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) ThrowSystemFailure(errno, name);
    ::unlink(name.c_str());
    return FileDescriptor(fd);
}

void Rewind(const FileDescriptor& run, const std::string& directory) {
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

// Merges the runs into `out`: repeatedly writes the smallest current line of all runs. Each line
// is a view into its run's reader, valid until that run is read again.
void MergeRuns(std::vector<FileDescriptor>& runs, LineOutput& out, const std::string& directory) {
    struct Source {
        LineReader input{LineEnd::kLineFeed};
        std::string_view line;
        bool live = false;
    };
    std::vector<Source> sources(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        Rewind(runs[i], directory);
        sources[i].input.Attach(std::move(runs[i]), directory);
        sources[i].live = sources[i].input.ReadLine(sources[i].line);
    }
    for (;;) {
        Source* smallest = nullptr;
        for (Source& s : sources) {
            if (s.live && (smallest == nullptr || s.line < smallest->line)) smallest = &s;
        }
        if (smallest == nullptr) break;
        out.Put(smallest->line);
        smallest->live = smallest->input.ReadLine(smallest->line);
    }
    out.Flush();
}

}  // namespace

void SortFileLines(const std::string& input, const std::string& output, const SortLimits& limits) {
    size_t fan_in = std::max<size_t>(limits.MergeFanIn, 2);
    std::string directory = DirectoryOf(output);

    LineReader lines(LineEnd::kLineFeed);
    lines.Open(input);

    // Cut the input into sorted runs; a single run goes straight to the output.
    RunBuffer buffer(limits.RunBytes);
    std::vector<FileDescriptor> runs;
    std::string_view line;
    while (lines.ReadLine(line)) {
        if (!buffer.Empty() &&
            buffer.MemoryUsed() + line.size() + RunBuffer::kIndexBytesPerLine > limits.RunBytes) {
            runs.push_back(CreateRunFile(directory));
            LineOutput run_out(runs.back().Get(), directory);
            buffer.SortInto(run_out);
        }
        buffer.Add(line);
    }

    FileDescriptor out = CreateFreshFile(output);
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
            std::vector<FileDescriptor> group;
            for (size_t i = 0; i < fan_in; ++i) group.push_back(std::move(runs[i]));
            runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(fan_in));
            FileDescriptor merged = CreateRunFile(directory);
            LineOutput merged_out(merged.Get(), directory);
            MergeRuns(group, merged_out, directory);
            runs.push_back(std::move(merged));
        }
        MergeRuns(runs, sorted, directory);
    }
    // close() is the last place where a delayed write error can show.
    out.Close(output);
}

}  // namespace zebu
