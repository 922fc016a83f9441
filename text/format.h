// Numbers and fixed-width fields as text: free format, digit templates, fields and trims.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace zebu {

// Free format of an integer: a blank or "-", the digits, one trailing blank (" 7 ", "-7 ").
std::string FreeFormat(int64_t value);

// Free format of a single-precision value: 7 significant digits rounded half away from zero on
// the exact decimal value, positional or exponential form, trailing blank (" .5 ", " 1E+07 ").
std::string FreeFormat(float value);

// The digits of a whole number, after a "-" where it is negative, written at `to`, which has
// room for kWholeNumberRoom; the end of what was written. As std::to_chars writes it, faster.
inline constexpr size_t kWholeNumberRoom = 20;
char* WriteWholeNumber(char* to, int64_t value);

// A digit template such as "####", "###.#", "$####.##" or "###,###,###", taken apart once: "#"
// and "," before the point are the integer positions ("," asks for thousands separators), "#"
// after it the decimal places, and a single "$" in front is written unchanged before the field.
class NumberTemplate {
  public:
    constexpr explicit NumberTemplate(std::string_view pattern) {
        size_t i = 0;
        if (pattern.size() > 1 && pattern[0] == '$' && pattern[1] != '$') {
            dollar_ = true;
            i = 1;
        }
        for (; i < pattern.size(); ++i) {
            char c = pattern[i];
            if (c == '.') {
                has_point_ = true;
            } else if (c == '#' && has_point_) {
                ++decimals_;
            } else if (c == '#' || c == ',') {
                ++integer_positions_;
                if (c == ',') separators_ = true;
            }
        }
    }

    // Appends the field of `value` as FormatWithTemplate gives it.
    void AppendTo(std::string& out, int64_t value) const;
    void AppendTo(std::string& out, float value) const;

    // The field of a value that fits the template, without the blanks that pad it ("$1.25" for
    // "$   1.25"), written at `to`; the end of what was written. Nullptr, with nothing written,
    // for a value that AppendTo writes as too wide (and for a template too long to build in
    // place), which the caller then writes through AppendTo. `to` has room for CompactRoom().
    char* WriteCompact(char* to, int64_t value) const;
    char* WriteCompact(char* to, float value) const;
    constexpr size_t CompactRoom() const {
        return static_cast<size_t>(integer_positions_ + decimals_) + 2;  // "$" and the point
    }

    bool Dollar() const { return dollar_; }
    int IntegerPositions() const { return integer_positions_; }
    int Decimals() const { return decimals_; }
    bool HasPoint() const { return has_point_; }
    bool Separators() const { return separators_; }

  private:
    // True when the field is short enough to be built in place by AppendFitting (every template
    // of the system is).
    bool Fits() const { return integer_positions_ <= 40 && decimals_ <= 20; }
    // Room for a field that fits: 20 decimals, the point, 40 positions, the "$".
    static constexpr int kFieldRoom = 64;
    // The positions that the sign and the digits (with their separators) of the integer part
    // take.
    int IntegerWidth(bool negative, uint64_t integer_part) const;
    // Writes leftwards from `end` the decimals, the point, the digits with their separators and
    // the sign; gives where they start.
    char* WriteDigitsBefore(char* end, bool negative, uint64_t integer_part,
                            uint64_t decimal_part) const;
    // The field when the integer text (sign and digits, already rounded) fits its positions;
    // false, with nothing appended, when it does not.
    bool AppendFitting(std::string& out, bool negative, uint64_t integer_part,
                       uint64_t decimal_part) const;
    char* WriteCompactFitting(char* to, bool negative, uint64_t integer_part,
                              uint64_t decimal_part) const;

    bool dollar_ = false;
    int integer_positions_ = 0;
    int decimals_ = 0;
    bool has_point_ = false;
    bool separators_ = false;
};

// A value written through a digit template such as "####", "###.#", "$####.##" or
// "###,###,###". A value too wide for the template is written as "%" and its full text; one
// whose part before the point, sign included, needs more than four positions beyond the
// template's is written as "%" and the exponential form of the value's own seven significant
// digits ("%1.47574E+16", "%-1.449275E+06"): an integer's exact digits, a single's stored value.
// A negative value keeps its "-" even when it rounds to zero (-0.03 in "###.#" is " -0.0").
std::string FormatWithTemplate(std::string_view pattern, int64_t value);
std::string FormatWithTemplate(std::string_view pattern, float value);

// A value too wide for its template is written as "%" and its full text (after the "$" of a
// template that has one), and a template writes "%" nowhere else. So a field is too wide when it
// begins so, and a text of such fields holds one when it holds a "%".
inline bool IsOverflowField(std::string_view field) {
    const size_t at = !field.empty() && field[0] == '$' ? 1 : 0;
    return field.size() > at && field[at] == '%';
}
inline bool HoldsOverflow(std::string_view figures) {
    return figures.find('%') != std::string_view::npos;
}

// A text cut to `width` characters or padded with blanks on the right up to `width`; the second
// form stores it into `field`, reusing its memory.
std::string StoreInField(std::string_view text, size_t width);
void StoreInField(std::string& field, std::string_view text, size_t width);

// The value of a plain decimal integer text, an optional sign and 1 to 18 digits, which is what
// every number of a work file is; false for any other text (a point, an exponent, a blank).
bool ParsePlainInteger(std::string_view text, int64_t& value);

// Remove blanks (0x20 only) at the start or at the end. TrimRight is inline: the page and the
// data trim the texts of every row.
std::string_view TrimLeft(std::string_view text);
inline std::string_view TrimRight(std::string_view text) {
    size_t size = text.size();
    while (size > 0 && text[size - 1] == ' ') --size;
    return {text.data(), size};
}

// The single-precision value nearest to numerator / (divisor x factor), computed from the exact
// operands (ties to the even neighbour), as one division of exact values gives it. Rounding the
// operands to single first, or the quotient to double first, can miss it in the last digit.
// `divisor` and `factor` must be above 0.
float SingleQuotient(int64_t numerator, int64_t divisor, int64_t factor = 1);

// Integer arithmetic that stops at the ends of the 64-bit range instead of wrapping. Inline: the
// scan and the report add up counters for every record.
inline int64_t SaturatingAdd(int64_t a, int64_t b) {
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    return sum;
}

}  // namespace zebu
