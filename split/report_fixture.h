// Test helpers for the splitter: small hand-made reports laid out like the analyzer's, in either
// line style, and a temporary directory to split them in.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace zebu::split_test {

enum class LineStyle { kBoxDrawing, kPlain };

inline void PrintTo(LineStyle style, std::ostream* out) {
    *out << (style == LineStyle::kPlain ? "plain" : "box drawing");
}

// Each line followed by CR LF.
inline std::string CrLfLines(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    return bytes;
}

// A report as heading lines (title block through the period line) and parts, each part's lines
// ending with its closing line.
struct ReportFixture {
    std::vector<std::string> Heading;
    std::vector<std::vector<std::string>> Parts;

    // The report file: heading, then the parts with one empty line after each but the last.
    std::string Bytes() const {
        std::string bytes = CrLfLines(Heading);
        for (std::size_t i = 0; i < Parts.size(); ++i) {
            if (i > 0) bytes += "\r\n";
            bytes += CrLfLines(Parts[i]);
        }
        return bytes;
    }

    // What the part file for part `index` (0-based) must hold.
    std::string PartFile(std::size_t index) const {
        return CrLfLines(Heading) + CrLfLines(Parts.at(index));
    }
};

// The characters a report line is drawn with, per style.
struct FrameChars {
    char TopLeft, Horizontal, TopRight, Bar, Shade, DoubleLeft, Double, DoubleRight;
    char Closing, ClosingRight, LastClosing, LastFill, LastJunction, LastClosingRight;
};

inline FrameChars CharsFor(LineStyle style) {
    if (style == LineStyle::kPlain) {
        return {'+', '-', '+', '|', 'x', '+', '=', '+', '>', '+', '>', '=', '+', '+'};
    }
    return {'\xDA', '\xC4', '\xBF', '\xB3', '\xB0', '\xC6', '\xCD',
            '\xB5', '\xD4', '\xBE', '\xC0', '\xC4', '\xC1', '\xD9'};
}

inline std::vector<std::string> TitleBlock() {
    return {
        "",
        "FD.LOG" + std::string(52, ' ') + "ZEBU Version 1.01e",
        "",
        std::string(18, ' ') + "FrontDoor Log Statistics for the period",
        std::string(12, ' ') + "From 01 Jul 91 00:02:11  to  Thu 04 Jul 91 23:58:40",
    };
}

inline std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// One framed part of 76-column lines: heading frame, a few rows, closing line.
inline std::vector<std::string> FramedPart(const FrameChars& c, const std::string& title,
                                           int part_number, bool is_last) {
    std::vector<std::string> lines;
    lines.push_back(c.TopLeft + std::string(74, c.Horizontal) + c.TopRight);
    lines.push_back(c.Bar + std::string(19, c.Shade) + c.Bar + Padded(" " + title, 34) + c.Bar +
                    std::string(19, c.Shade) + c.Bar);
    lines.push_back(c.DoubleLeft + std::string(74, c.Double) + c.DoubleRight);
    for (int row = 1; row <= 1 + part_number % 3; ++row) {
        lines.push_back(
            c.Bar + Padded("2:280/" + std::to_string(100 * part_number + row) + "  12,345", 74) +
            c.Bar);
    }
    if (is_last) {
        lines.push_back(c.LastClosing + std::string(31, c.LastFill) + c.LastJunction +
                        std::string(42, c.LastFill) + c.LastClosingRight);
    } else {
        lines.push_back(c.Closing + std::string(74, c.Double) + c.ClosingRight);
    }
    return lines;
}

// A report with the standard title block and `part_count` parts; the last one closes like the
// summary part.
inline ReportFixture ReportWithParts(LineStyle style, int part_count) {
    static const char* const kTitles[] = {
        "Part I - Message Transfers & Calls", "PART II - Network File Transfers",
        "PART III - Network Session Costs", "   PART IV - Undialable Nodes",
        "     PART  V - SUMMARY"};
    const FrameChars chars = CharsFor(style);
    ReportFixture report{TitleBlock(), {}};
    for (int n = 1; n <= part_count; ++n) {
        std::string title = n <= 5 ? kTitles[n - 1] : "PART " + std::to_string(n);
        report.Parts.push_back(FramedPart(chars, title, n, n == part_count));
    }
    return report;
}

inline ReportFixture StandardReport(LineStyle style) {
    return ReportWithParts(style, 5);
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zebusplt-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& Path() const { return path_; }

    // The names of the directory's entries.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

  private:
    std::filesystem::path path_;
};

}  // namespace zebu::split_test
