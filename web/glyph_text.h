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

    void Append(std::string& out, std::string_view cp437) const {
        size_t kept = 0;  // bytes up to here that stand for themselves, not yet appended
        for (size_t i = 0; i < cp437.size(); ++i) {
            const auto byte = static_cast<unsigned char>(cp437[i]);
            if (as_is_[byte]) continue;
            out.append(cp437.data() + kept, i - kept);
            out += table_[byte];
            kept = i + 1;
        }
        out.append(cp437.data() + kept, cp437.size() - kept);
    }

  private:
    std::array<std::string_view, 256> table_;
    std::array<bool, 256> as_is_{};  // the byte is its own text
};

// The one place that writes a text into the page: `&`, `<`, `>`, `"` and `'` become character
// references, so no text from a log can open an element or leave an attribute.
void AppendPageText(std::string& page, std::string_view cp437);

// A text as a JSON string, quotes included: `"` and `\` are escaped.
void AppendJsonString(std::string& json, std::string_view cp437);

}  // namespace zebu
