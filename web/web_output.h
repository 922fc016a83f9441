// What the page and the data for scripts share: the file they grow in, and their figures as text.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/format.h"
#include "text/text_file.h"
#include "web/glyph_text.h"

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
        file_.WriteBlock(text);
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

// The same written at `to`, which has room for kJsonNumberRoom; the end of what was written.
inline constexpr size_t kJsonNumberRoom = 32;
inline char* PutJsonNumber(char* to, int64_t value) {
    static_assert(kWholeNumberRoom <= kJsonNumberRoom);
    return WriteWholeNumber(to, value);
}
inline char* PutJsonNumber(char* to, float value) {
    if (!std::isfinite(value)) {
        std::memcpy(to, "null", 4);
        return to + 4;
    }
    static_assert(kShortestSingleRoom <= kJsonNumberRoom);
    return WriteShortest(to, value);
}

// A row of the page or the data written straight into room made for it at the end of a growing
// file's text, through a pointer, with no check of size or capacity for each piece: most of
// either output is rows, and appending them piece by piece to the string cost more than laying
// them out. The room is what the row's pieces can take at most. A figure too wide for its
// template leaves the row undone: Done() then gives the room back and says so, and the writer
// writes that row the ordinary way, which writes such figures.
class RowInPlace {
  public:
    RowInPlace(std::string& text, size_t room) : text_(text), start_(text.size()) {
        text_.resize(start_ + room);
        at_ = text_.data() + start_;
    }
    RowInPlace(const RowInPlace&) = delete;
    RowInPlace& operator=(const RowInPlace&) = delete;

    template <size_t N>
    void Markup(const char (&markup)[N]) {
        std::memcpy(at_, markup, N - 1);
        at_ += N - 1;
    }
    void Char(char c) { *at_++ = c; }
    // Bytes that stand for themselves in the output (a figure's digits, say).
    void Bytes(std::string_view bytes) {
        std::memcpy(at_, bytes.data(), bytes.size());
        at_ += bytes.size();
    }
    void PageText(std::string_view cp437) { at_ = PutPageText(at_, cp437); }
    void JsonString(std::string_view cp437) { at_ = PutJsonString(at_, cp437); }
    template <typename Value>
    void JsonNumber(Value value) {
        at_ = PutJsonNumber(at_, value);
    }
    // The figure as AppendFigure writes it, when it fits its template.
    template <typename Value>
    void Figure(const NumberTemplate& pattern, Value value) {
        if (char* end = pattern.WriteCompact(at_, value)) {
            at_ = end;
        } else {
            undone_ = true;
        }
    }

    // Keeps what was written and gives true, or gives the room back and false when a figure did
    // not fit.
    bool Done() {
        text_.resize(undone_ ? start_ : static_cast<size_t>(at_ - text_.data()));
        return !undone_;
    }

  private:
    std::string& text_;
    size_t start_;
    char* at_;
    bool undone_ = false;
};

}  // namespace zebu
