// Code page 437 glyphs as Unicode: every byte, control codes included, has a visible glyph.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zebu {

// The UTF-8 text of the glyph that the PC screen shows for `byte` (NUL shows as a blank).
std::string_view Cp437Glyph(uint8_t byte);

// A code page 437 text as UTF-8, every byte drawn as its glyph.
std::string Cp437ToUtf8(std::string_view text);

// A UTF-8 text (the glyphs written in the source) as code page 437 bytes; a glyph the code page
// does not have becomes "?".
std::string Utf8ToCp437(std::string_view utf8);

// The code page 437 byte for a Unicode code point, or -1 when the code page has no such glyph.
int UnicodeToCp437(char32_t code_point);

}  // namespace zebu
