// Numbers and fixed-width fields as text: free format, digit templates, fields and trims.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zebu {

// Free format of an integer: a blank or "-", the digits, one trailing blank (" 7 ", "-7 ").
std::string FreeFormat(int64_t value);

// Free format of a single-precision value: 7 significant digits rounded half away from zero on
// the exact decimal value, positional or exponential form, trailing blank (" .5 ", " 1E+07 ").
std::string FreeFormat(float value);

// A value written through a digit template such as "####", "###.#", "$####.##" or
// "###,###,###". A value too wide for the template is written as "%" and its full text.
std::string FormatWithTemplate(std::string_view pattern, int64_t value);
std::string FormatWithTemplate(std::string_view pattern, float value);

// A text cut to `width` characters or padded with blanks on the right up to `width`.
std::string StoreInField(std::string_view text, size_t width);

// Remove blanks (0x20 only) at the start or at the end.
std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);

// Integer arithmetic that stops at the ends of the 64-bit range instead of wrapping.
int64_t SaturatingAdd(int64_t a, int64_t b);

}  // namespace zebu
