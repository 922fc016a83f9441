// Runs a built program as a child, the way a shell or cron would, and collects what it wrote.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zebu::testing {

struct ProcessResult {
    int exit_status = -1;  // 128 + signal when the child was killed
    std::string out;
    std::string err;
};

// Runs `program` with `arguments` in `directory`, standard input from /dev/null, standard
// output and error captured through pipes (so neither is a terminal). `environment` replaces
// or adds variables (an empty value for "PATH" leaves PATH empty).
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& directory,
                         const std::map<std::string, std::string>& environment = {});

// A fresh temporary directory, removed when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
// The names in a directory, hidden ones included, in byte order.
std::vector<std::string> FileNames(const std::filesystem::path& directory);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace zebu::testing
