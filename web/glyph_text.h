// Texts of the report (code page 437 bytes: node addresses, file names, the BBS's name, the
// report's own texts) as UTF-8 in the page and in the data for scripts. Every byte becomes its
// glyph, control codes included, so neither output ever holds a control character; a format's
// few characters of meaning are written as that format escapes them.
#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace zebu {

class GlyphText {
  public:
    // `escapes` pairs an ASCII character with the text that stands for it.
    explicit GlyphText(std::initializer_list<std::pair<char, std::string_view>> escapes);

    // Appends the text with every byte as its glyph or escape.
    void Append(std::string& out, std::string_view cp437) const {
        const size_t start = out.size();
        out.resize(start + cp437.size() * longest_);
        out.resize(static_cast<size_t>(Put(out.data() + start, cp437) - out.data()));
    }

    // As Append, written at `to`, which has room for the most bytes that a byte becomes, for each
    // byte of the text; the end of what was written. Most texts hold only bytes that stand for
    // themselves: they are copied while they are checked, and written again glyph by glyph where
    // a byte does not.
    char* Put(char* to, std::string_view cp437) const {
        bool as_is = true;
        for (size_t i = 0; i < cp437.size(); ++i) {
            to[i] = cp437[i];
            as_is &= as_is_[static_cast<unsigned char>(cp437[i])];
        }
        return as_is ? to + cp437.size() : PutGlyphs(to, cp437);
    }

  private:
    char* PutGlyphs(char* to, std::string_view cp437) const;

    std::array<std::string_view, 256> table_;
    std::array<bool, 256> as_is_{};  // the byte is its own text
    size_t longest_ = 1;              // the most bytes that a byte becomes
};

// The one place that writes a text into the page: `&`, `<`, `>`, `"` and `'` become character
// references, so no text from a log can open an element or leave an attribute.
void AppendPageText(std::string& page, std::string_view cp437);

// A text as a JSON string, quotes included: `"` and `\` are escaped.
void AppendJsonString(std::string& json, std::string_view cp437);

// The glyphs of the page and of the data. They are made as the program starts (from the
// constant glyphs of code page 437), so that writing a text never asks whether they are made.
extern const GlyphText kPageGlyphs;
extern const GlyphText kJsonGlyphs;

// The same written at `to`, which has room for PageTextRoom() or JsonStringRoom() of the text's
// size; the end of what was written. Rows built in place use these.
inline char* PutPageText(char* to, std::string_view cp437) {
    return kPageGlyphs.Put(to, cp437);
}
inline char* PutJsonString(char* to, std::string_view cp437) {
    *to++ = '"';
    to = kJsonGlyphs.Put(to, cp437);
    *to++ = '"';
    return to;
}
// The most bytes that a byte becomes is six in the page ("&quot;"), and three in the data (a
// glyph in UTF-8).
constexpr size_t PageTextRoom(size_t cp437_bytes) {
    return cp437_bytes * 6;
}
constexpr size_t JsonStringRoom(size_t cp437_bytes) {
    return cp437_bytes * 3 + 2;  // and the quotes
}

}  // namespace zebu
