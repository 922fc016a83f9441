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
// "###,###,###". A value too wide for the template is written as "%" and its full text. A
// negative value keeps its "-" even when it rounds to zero (-0.03 in "###.#" is " -0.0").
std::string FormatWithTemplate(std::string_view pattern, int64_t value);
std::string FormatWithTemplate(std::string_view pattern, float value);

// A text cut to `width` characters or padded with blanks on the right up to `width`.
std::string StoreInField(std::string_view text, size_t width);

// The value of a plain decimal integer text, an optional sign and 1 to 18 digits, which is what
// every number of a work file is; false for any other text (a point, an exponent, a blank).
bool ParsePlainInteger(std::string_view text, int64_t& value);

// Remove blanks (0x20 only) at the start or at the end.
std::string_view TrimLeft(std::string_view text);
std::string_view TrimRight(std::string_view text);

// The single-precision value nearest to numerator / (divisor x factor), computed from the exact
// operands (ties to the even neighbour), as one division of exact values gives it. Rounding the
// operands to single first, or the quotient to double first, can miss it in the last digit.
// `divisor` and `factor` must be above 0.
float SingleQuotient(int64_t numerator, int64_t divisor, int64_t factor = 1);

// Integer arithmetic that stops at the ends of the 64-bit range instead of wrapping.
int64_t SaturatingAdd(int64_t a, int64_t b);

}  // namespace zebu
