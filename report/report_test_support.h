// Test helpers for the report and the sort stage: a scratch directory that is the current
// directory while a test runs, file bytes, and report lines written as UTF-8 box glyphs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "text/failure.h"
#include "text/test_support.h"

namespace zebu::report_test {

namespace fs = std::filesystem;

// Makes a fresh directory the current one for the lifetime of the object.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("zebu_report_") + std::to_string(::getpid()) + "_" +
                           (info ? info->name() : "test");
        previous_ = fs::current_path();
        path_ = fs::temp_directory_path() / name;
        fs::remove_all(path_);
        fs::create_directories(path_);
        fs::current_path(path_);
    }
    ~ScratchDirectory() {
        fs::current_path(previous_);
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& Path() const { return path_; }

  private:
    fs::path previous_;
    fs::path path_;
};

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A UTF-8 text in code page 437 bytes (the tests' own conversion, apart from the report's).
inline std::string Cp437(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        char32_t code = lead & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) code = (code << 6) | (utf8[i + k] & 0x3F);
        int byte = UnicodeToCp437(code);
        EXPECT_GE(byte, 0) << "no code page 437 glyph for U+" << std::hex
                           << static_cast<uint32_t>(code);
        out.push_back(static_cast<char>(byte));
        i += static_cast<size_t>(length);
    }
    return out;
}

// Lines written with UTF-8 box glyphs, as the report holds them: code page 437, CR LF.
inline std::string ReportBytes(const std::vector<std::string>& utf8_lines) {
    std::string bytes;
    for (const std::string& line : utf8_lines) bytes += Cp437(line) + "\r\n";
    return bytes;
}

// A text file of UTF-8 lines ending in LF, as the golden reports are kept, in report bytes.
inline std::string GoldenToReportBytes(const std::string& text) {
    std::string bytes;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) bytes += Cp437(line) + "\r\n";
    return bytes;
}

inline std::vector<std::string> SplitCrLf(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(bytes.substr(start, end - start));
    }
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

using ::zebu::FailureNumberOf;

// Sets PATH for the lifetime of the object.
class PathSetting {
  public:
    explicit PathSetting(const std::string& value) {
        if (const char* old = std::getenv("PATH")) old_ = old;
        ::setenv("PATH", value.c_str(), 1);
    }
    ~PathSetting() { ::setenv("PATH", old_.c_str(), 1); }

  private:
    std::string old_;
};

}  // namespace zebu::report_test
