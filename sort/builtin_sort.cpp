#include "sort/builtin_sort.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "text/failure.h"
#include "text/file_io.h"
#include "text/line_reader.h"

namespace zebu {

namespace {

constexpr size_t kIoBufferSize = 64 * 1024;
constexpr size_t kMergeBufferSize = 16 * 1024;  // each run being merged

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

// Where the runs of one sort live: unnamed files beside the output, named in failures by the
// output they are made for.
struct RunPlace {
    std::string directory;
    std::string output;
};

FileDescriptor CreateRunFile(const RunPlace& place) {
    return CreateUnnamedFile(place.directory);
}

void Rewind(const FileDescriptor& run, const std::string& output) {
    if (::lseek(run.Get(), 0, SEEK_SET) < 0) ThrowSystemFailure(errno, output);
}

constexpr size_t kPrefixBytes = sizeof(uint64_t);

// The first eight bytes of a line as a number whose order is their byte order (big-endian, zeros
// past the end of the line).
uint64_t PrefixOf(std::string_view line) {
    uint64_t prefix = 0;
    for (size_t i = 0; i < kPrefixBytes; ++i) {
        prefix = prefix << 8 | (i < line.size() ? static_cast<unsigned char>(line[i]) : 0);
    }
    return prefix;
}

// Two lines whose prefix numbers are equal, in ascending byte order: their first bytes agree, or
// one is shorter and padded with zeros, which only the whole comparison can tell.
bool TieBefore(std::string_view a, std::string_view b) {
    if (a.size() < kPrefixBytes || b.size() < kPrefixBytes) return a < b;
    return a.substr(kPrefixBytes) < b.substr(kPrefixBytes);
}

// Lines in ascending byte order, the prefix numbers first.
inline bool LineBefore(uint64_t prefix_a, std::string_view a, uint64_t prefix_b,
                       std::string_view b) {
    return prefix_a != prefix_b ? prefix_a < prefix_b : TieBefore(a, b);
}

// A line with its prefix number, for the merge.
struct LineKey {
    LineKey() = default;
    explicit LineKey(std::string_view text) : prefix(PrefixOf(text)), line(text) {}
    bool operator<(const LineKey& other) const {
        return LineBefore(prefix, line, other.prefix, other.line);
    }
    uint64_t prefix = 0;
    std::string_view line;
};

// The lines of one run, held in one block of bytes with an index of where each line is. Each
// index entry carries the line's prefix number, so most comparisons of the sort never touch the
// lines themselves.
class RunBuffer {
    struct Span {
        uint64_t prefix;
        uint32_t offset;
        uint32_t size;
    };

  public:
    // What one more line costs besides its bytes: its index entry, with room for the index to
    // grow, so that even a file of empty lines keeps to the budget.
    static constexpr size_t kIndexBytesPerLine = 2 * sizeof(Span);

    explicit RunBuffer(size_t capacity) { bytes_.reserve(capacity); }

    bool Empty() const { return lines_.empty(); }
    size_t MemoryUsed() const { return bytes_.size() + kIndexBytesPerLine * lines_.size(); }
    void Add(std::string_view line) {
        if (bytes_.size() + line.size() > std::numeric_limits<uint32_t>::max()) {
            throw Failure(failure::kOutOfMemory);
        }
        lines_.push_back({PrefixOf(line), static_cast<uint32_t>(bytes_.size()),
                          static_cast<uint32_t>(line.size())});
        bytes_.append(line);
    }
    // Sorts the lines (unsigned byte order) and writes them; the buffer is then empty.
    void SortInto(LineOutput& out) {
        auto view = [this](const Span& s) {
            return std::string_view(bytes_.data() + s.offset, s.size);
        };
        std::sort(lines_.begin(), lines_.end(), [&](const Span& a, const Span& b) {
            return LineBefore(a.prefix, view(a), b.prefix, view(b));
        });
        for (const Span& s : lines_) out.Put(view(s));
        out.Flush();
        lines_.clear();
        bytes_.clear();
    }

  private:
    std::string bytes_;
    std::vector<Span> lines_;
};

// Merges the runs into `out`: repeatedly writes the smallest current line of all runs, chosen by
// a tournament (a loser tree), so that each line costs as many comparisons as the tree has
// levels. Each line is a view into its run's reader, valid until that run is read again.
void MergeRuns(std::vector<FileDescriptor>& runs, LineOutput& out, const std::string& output) {
    struct Source {
        LineReader input{LineEnd::kLineFeed, kMergeBufferSize};
        LineKey key;
        bool live = false;
        void Next() {
            std::string_view line;
            live = input.ReadLine(line);
            if (live) key = LineKey(line);
        }
    };
    const size_t count = runs.size();
    std::vector<Source> sources(count);
    for (size_t i = 0; i < count; ++i) {
        Rewind(runs[i], output);
        sources[i].input.Attach(std::move(runs[i]), output);
        sources[i].Next();
    }
    // A run that has ended counts as larger than any line.
    auto before = [&](size_t a, size_t b) {
        return sources[a].live && (!sources[b].live || sources[a].key < sources[b].key);
    };
    // The tree in heap order: node n has the children 2n and 2n + 1, and the nodes from `count`
    // on are the runs themselves. Each inner node keeps the loser of its match; loser[0] the
    // overall winner.
    std::vector<size_t> loser(count);
    auto play = [&](auto& self, size_t node) -> size_t {
        if (node >= count) return node - count;
        size_t left = self(self, 2 * node), right = self(self, 2 * node + 1);
        if (before(right, left)) std::swap(left, right);
        loser[node] = right;
        return left;
    };
    loser[0] = play(play, 1);
    while (sources[loser[0]].live) {
        size_t winner = loser[0];
        out.Put(sources[winner].key.line);
        sources[winner].Next();
        for (size_t node = (winner + count) / 2; node >= 1; node /= 2) {
            if (before(loser[node], winner)) std::swap(loser[node], winner);
        }
        loser[0] = winner;
    }
    out.Flush();
}

// The sorted runs of one input, kept by level: `fan_in` runs of one level are merged into one run
// of the next as soon as they are there, so the runs open at any time (each an open file) stay
// few however large the input is.
class RunLevels {
  public:
    RunLevels(size_t fan_in, RunPlace place) : fan_in_(fan_in), place_(std::move(place)) {}

    bool Empty() const { return levels_.empty(); }

    // Sorts the buffer into a new run of level 0.
    void AddRun(RunBuffer& buffer) {
        FileDescriptor run = CreateRunFile(place_);
        LineOutput run_out(run.Get(), place_.output);
        buffer.SortInto(run_out);
        Add(0, std::move(run));
    }

    // Merges every run into `out`, at most `fan_in` at a time.
    void MergeInto(LineOutput& out) {
        std::vector<FileDescriptor> runs;
        for (std::vector<FileDescriptor>& level : levels_) {
            for (FileDescriptor& run : level) runs.push_back(std::move(run));
        }
        while (runs.size() > fan_in_) {
            std::vector<FileDescriptor> group;
            for (size_t i = 0; i < fan_in_; ++i) group.push_back(std::move(runs[i]));
            runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(fan_in_));
            runs.push_back(Merged(group));
        }
        MergeRuns(runs, out, place_.output);
    }

  private:
    void Add(size_t level, FileDescriptor run) {
        if (levels_.size() <= level) levels_.resize(level + 1);
        levels_[level].push_back(std::move(run));
        if (levels_[level].size() < fan_in_) return;
        std::vector<FileDescriptor> full = std::move(levels_[level]);
        levels_[level].clear();
        Add(level + 1, Merged(full));
    }

    FileDescriptor Merged(std::vector<FileDescriptor>& runs) {
        FileDescriptor merged = CreateRunFile(place_);
        LineOutput merged_out(merged.Get(), place_.output);
        MergeRuns(runs, merged_out, place_.output);
        return merged;
    }

    size_t fan_in_;
    RunPlace place_;
    std::vector<std::vector<FileDescriptor>> levels_;
};

}  // namespace

void SortFileLines(const std::string& input, const std::string& output, const SortLimits& limits) {
    LineReader lines(LineEnd::kLineFeed);
    lines.Open(input);

    // Cut the input into sorted runs; a single run goes straight to the output.
    RunBuffer buffer(limits.RunBytes);
    RunLevels runs(std::max<size_t>(limits.MergeFanIn, 2), {DirectoryOf(output), output});
    std::string_view line;
    while (lines.ReadLine(line)) {
        if (!buffer.Empty() &&
            buffer.MemoryUsed() + line.size() + RunBuffer::kIndexBytesPerLine > limits.RunBytes) {
            runs.AddRun(buffer);
        }
        buffer.Add(line);
    }

    FileDescriptor out = CreateFreshFile(output);
    LineOutput sorted(out.Get(), output);
    if (runs.Empty()) {
        buffer.SortInto(sorted);
    } else {
        if (!buffer.Empty()) runs.AddRun(buffer);
        runs.MergeInto(sorted);
    }
    // close() is the last place where a delayed write error can show.
    out.Close(output);
}

}  // namespace zebu
