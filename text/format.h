// Numbers and fixed-width fields as text: free format, digit templates, fields and trims.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace zebu {

// Free format of an integer: a blank or "-", the digits, one trailing blank (" 7 ", "-7 ").
std::string FreeFormat(int64_t value);

// Free format of a single-precision value: 7 significant digits rounded half away from zero on
// the exact decimal value, positional or exponential form, trailing blank (" .5 ", " 1E+07 ").
std::string FreeFormat(float value);

// Digits written leftwards from the end of their place, two at a time. Inline, as the compact
// fields of NumberTemplate that use them: the page and the data write millions of figures, and
// where the template is a constant its choices are made when the program is compiled.
namespace decimal {

inline uint64_t Magnitude(int64_t value) {
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

inline constexpr std::array<uint64_t, 20> kPowersOfTen = [] {
    std::array<uint64_t, 20> powers{};
    uint64_t power = 1;
    for (uint64_t& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// The number of decimal digits of a value, 1 for 0: the count of its bits gives the power of
// ten (log10(2) is about 1233 / 4096), which is at most one too small.
inline int Count(uint64_t value) {
    const uint64_t nonzero = value | 1;
    const auto guess = static_cast<size_t>((std::bit_width(nonzero) * 1233) >> 12);
    return static_cast<int>(guess) + (nonzero >= kPowersOfTen[guess] ? 1 : 0);
}

// "00" to "99".
inline constexpr std::array<char, 200> kPairs = [] {
    std::array<char, 200> pairs{};
    for (size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

inline char* PutPairBefore(char* end, uint64_t pair) {
    std::memcpy(end - 2, &kPairs[2 * pair], 2);
    return end - 2;
}

// Writes the digits of `value` leftwards from `end` ("0" for 0); gives where they start.
inline char* PutBefore(char* end, uint64_t value) {
    for (; value >= 100; value /= 100) end = PutPairBefore(end, value % 100);
    if (value >= 10) return PutPairBefore(end, value);
    *--end = static_cast<char>('0' + value);
    return end;
}

// The same with a comma between every group of three digits, counted from the right.
inline char* PutGroupedBefore(char* end, uint64_t value) {
    for (; value >= 1000; value /= 1000) {
        const uint64_t group = value % 1000;
        end = PutPairBefore(end, group % 100);
        *--end = static_cast<char>('0' + group / 100);
        *--end = ',';
    }
    return PutBefore(end, value);
}

}  // namespace decimal

// The digits of a whole number, after a "-" where it is negative, written at `to`, which has
// room for kWholeNumberRoom; the end of what was written. As std::to_chars writes it, faster.
inline constexpr size_t kWholeNumberRoom = 20;
inline char* WriteWholeNumber(char* to, int64_t value) {
    if (value < 0) *to++ = '-';
    const uint64_t magnitude = decimal::Magnitude(value);
    char* const end = to + decimal::Count(magnitude);
    decimal::PutBefore(end, magnitude);
    return end;
}

// How every figure writes a value that is no number: NaN as 0, an infinity as the largest
// finite value of its sign.
inline float FiniteOrLargest(float value) {
    if (std::isnan(value)) return 0.0f;
    if (std::isinf(value)) {
        return value > 0 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest();
    }
    return value;
}

// A single in the fewest digits that read back as it, in the shorter of the fixed and the
// exponential forms: the text of std::to_chars(to, to + kShortestSingleRoom, value), written at
// `to`; the end of what was written. Most values are written here much faster.
inline constexpr size_t kShortestSingleRoom = 32;
char* WriteShortest(char* to, float value);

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
    template <typename Value>
    char* WriteCompact(char* to, Value value) const {
        return WriteFieldAt(to, value, Padding::None);
    }
    // The same with the blanks that pad it, the field as AppendTo writes it.
    template <typename Value>
    char* WritePadded(char* to, Value value) const {
        return WriteFieldAt(to, value, Padding::Blanks);
    }
    // The columns of the field when the value fits: "$", positions, point and decimals.
    constexpr size_t FieldWidth() const {
        return static_cast<size_t>((dollar_ ? 1 : 0) + integer_positions_ +
                                   (has_point_ ? 1 + decimals_ : 0));
    }
    // The room of either.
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
    int IntegerWidth(bool negative, uint64_t integer_part) const {
        const int count = decimal::Count(integer_part);
        return (negative ? 1 : 0) + count + (separators_ ? (count - 1) / 3 : 0);
    }
    // Writes leftwards from `end` the decimals, the point, the digits with their separators and
    // the sign; gives where they start.
    char* WriteDigitsBefore(char* end, bool negative, uint64_t integer_part,
                            uint64_t decimal_part) const {
        char* p = end;
        if (has_point_) {
            for (int i = 0; i < decimals_; ++i) {
                *--p = static_cast<char>('0' + decimal_part % 10);
                decimal_part /= 10;
            }
            *--p = '.';
        }
        p = separators_ ? decimal::PutGroupedBefore(p, integer_part)
                        : decimal::PutBefore(p, integer_part);
        if (negative) *--p = '-';
        return p;
    }
    // The magnitude times 10^decimals rounded half away from zero, for the usual values (at most
    // 4 decimals, below 10^14): that product is exact in a double (24 + 14 bits of 53), so
    // rounding it gives the digits of the full expansion, much faster. Below 2^52 adding one
    // half is exact too, and truncating it rounds. False for other values; `value` becomes
    // FiniteOrLargest(value) either way.
    bool RoundQuickly(float& value, uint64_t& rounded) const {
        value = FiniteOrLargest(value);
        const double magnitude = std::fabs(static_cast<double>(value));
        if (decimals_ > 4 || !(magnitude < 1e14)) return false;
        const auto scale =
            static_cast<double>(decimal::kPowersOfTen[static_cast<size_t>(decimals_)]);
        const double scaled = magnitude * scale;
        rounded = static_cast<uint64_t>(scaled < 0x1p52 ? scaled + 0.5 : std::round(scaled));
        return true;
    }
    // The field when the integer text (sign and digits, already rounded) fits its positions;
    // false, with nothing appended, when it does not.
    bool AppendFitting(std::string& out, bool negative, uint64_t integer_part,
                       uint64_t decimal_part) const;
    enum class Padding { None, Blanks };
    char* WriteFieldAt(char* to, int64_t value, Padding padding) const {
        if (!Fits()) return nullptr;
        return WriteFitting(to, value < 0, decimal::Magnitude(value), 0, padding);
    }
    char* WriteFieldAt(char* to, float value, Padding padding) const {
        // The usual values of AppendTo(float), rounded the same way.
        uint64_t rounded = 0;
        if (!Fits() || !RoundQuickly(value, rounded)) return nullptr;
        const uint64_t unit = decimal::kPowersOfTen[static_cast<size_t>(decimals_)];
        return WriteFitting(to, value < 0, rounded / unit, rounded % unit, padding);
    }
    // The field at `to` when the integer text (sign and digits, already rounded) fits its
    // positions, with or without the blanks before it: the field's size is known first, so that
    // its digits are written where they stay. Nullptr, with nothing written, when it does not fit.
    char* WriteFitting(char* to, bool negative, uint64_t integer_part, uint64_t decimal_part,
                       Padding padding) const {
        const int width = IntegerWidth(negative, integer_part);
        if (width > integer_positions_) return nullptr;
        if (dollar_) *to++ = '$';
        if (padding == Padding::Blanks) {
            const auto blanks = static_cast<size_t>(integer_positions_ - width);
            std::memset(to, ' ', blanks);
            to += blanks;
        }
        char* const end = to + width + (has_point_ ? 1 + decimals_ : 0);
        WriteDigitsBefore(end, negative, integer_part, decimal_part);
        return end;
    }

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
