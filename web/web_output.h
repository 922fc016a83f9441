// What the page and the data for scripts share: the file they grow in, and their figures as text.
#pragma once

#include <cstdint>
#include <string>

#include "text/format.h"
#include "text/text_file.h"

namespace zebu {

// An output written as it grows: its text gathers here and goes to the file in large pieces, so
// a writer holds no more than a piece however many rows it writes.
class GrowingFile {
  public:
    explicit GrowingFile(TextWriter& file) : file_(file) { text.reserve(kPiece + kPiece / 8); }

    std::string text;

    void WriteIfLarge() {
        if (text.size() >= kPiece) WriteAll();
    }
    void WriteAll() {
        file_.Write(text);
        text.clear();
    }

  private:
    static constexpr size_t kPiece = 64 * 1024;
    TextWriter& file_;
};

// A figure as the report shows it through its template, without the blanks that pad it to its
// column ("$   1.25" is "$1.25").
template <typename Value>
void AppendFigure(std::string& out, const NumberTemplate& pattern, Value value) {
    size_t start = out.size();
    pattern.AppendTo(out, value);
    size_t kept = start;
    for (size_t i = start; i < out.size(); ++i) {
        if (out[i] != ' ') out[kept++] = out[i];
    }
    out.resize(kept);
}

// A whole number with the report's thousands separators, however large.
void AppendGroupedNumber(std::string& out, int64_t value);

// Numbers in JSON: a whole number, or a single-precision value in the fewest digits that give it
// back exactly (null for a value that is no number).
void AppendJsonNumber(std::string& json, int64_t value);
void AppendJsonNumber(std::string& json, float value);

}  // namespace zebu
