// Test support for the input module: a directory of its own, files, compressed bytes, and a pipe
// fed in pieces of random sizes by a thread, as a log arrives from a slow writer.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace zebu::testing {

// A directory of its own for one test, removed with everything in it at the end.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zebu-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

  private:
    std::string path_;
};

// A TempDir that is the current directory while the object lives (a copy of a log goes to the
// current directory).
class InTempDir : public TempDir {
  public:
    InTempDir() : before_(std::filesystem::current_path()) { std::filesystem::current_path(Path()); }
    ~InTempDir() {
        std::error_code ignored;
        std::filesystem::current_path(before_, ignored);
    }

  private:
    std::filesystem::path before_;
};

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The names in a directory, hidden ones included, in byte order.
inline std::vector<std::string> FilesIn(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Writes `bytes` into the FIFO at `path` through a descriptor that no child process inherits
// (one that did would keep the FIFO open for writing after the writer is done).
inline void WriteToFifo(const std::filesystem::path& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

// `bytes` compressed by `program` (gzip, bzip2, xz, zstd) with its default settings.
inline std::string Compressed(const std::string& program, const std::string& bytes) {
    namespace fs = std::filesystem;
    fs::path in = fs::temp_directory_path() / ("zebu_input_in_" + std::to_string(::getpid()));
    fs::path out = in;
    out += ".packed";
    WriteBytes(in, bytes);
    std::string command = program + " -c < '" + in.string() + "' > '" + out.string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error(command);
    std::string packed = ReadBytes(out);
    fs::remove(in);
    fs::remove(out);
    return packed;
}

// A pipe whose writer hands over `bytes` in pieces of 1 to `largest_piece` bytes; Path() names
// its read end ("/dev/fd/N") for as long as the object lives.
class FedPipe {
  public:
    FedPipe(std::string bytes, size_t largest_piece, unsigned seed = 1) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        std::signal(SIGPIPE, SIG_IGN);  // a reader that stops early must not end the test
        read_end_ = ends[0];
        writer_ = std::thread([bytes = std::move(bytes), largest_piece, seed, fd = ends[1]] {
            std::mt19937 random(seed);
            std::uniform_int_distribution<size_t> piece(1, largest_piece);
            for (size_t done = 0; done < bytes.size();) {
                ssize_t n = ::write(fd, bytes.data() + done, std::min(piece(random), bytes.size() - done));
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            ::close(fd);
        });
    }
    ~FedPipe() {
        ::close(read_end_);
        writer_.join();
    }
    FedPipe(const FedPipe&) = delete;
    FedPipe& operator=(const FedPipe&) = delete;
    std::string Path() const { return "/dev/fd/" + std::to_string(read_end_); }

  private:
    int read_end_ = -1;
    std::thread writer_;
};

}  // namespace zebu::testing
