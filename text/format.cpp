#include "text/format.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

namespace zebu {

namespace {

constexpr int kSignificantDigits = 7;

using decimal::Magnitude;

std::string Digits(uint64_t magnitude) {
    return std::to_string(magnitude);
}

// Adds one to the decimal digit string `digits`; returns true when it grew by a digit (999 ->
// 1000).
bool IncrementDigits(std::string& digits) {
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
    return true;
}

// A magnitude as D x 10^e, D of 1 to 7 digits without trailing zeros, rounded half away from
// zero on the exact decimal value.
struct DecimalDigits {
    std::string digits;
    int exponent = 0;
};

// `exact` holds every significant digit of a magnitude, the first one not 0, and `exponent10` is
// the power of ten of that first digit. Rounding looks at the first dropped digit only: the digits
// are exact, so a 5 there means half or more.
DecimalDigits RoundToSignificant(std::string_view exact, int exponent10) {
    std::string digits(exact.substr(0, kSignificantDigits));
    int exponent = exponent10 - (static_cast<int>(digits.size()) - 1);
    bool round_up = exact.size() > digits.size() && exact[digits.size()] >= '5';
    if (round_up && IncrementDigits(digits)) {
        digits.pop_back();  // 9999999 became 10000000: one digit fewer, ten times larger
        ++exponent;
    }
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    return {digits, exponent};
}

DecimalDigits SignificantDigits(float value) {
    double magnitude = std::fabs(static_cast<double>(value));
    if (magnitude == 0.0) return {"0", 0};
    // glibc prints the exact binary value; 120 digits cover every float's full expansion.
    char text[200];
    std::snprintf(text, sizeof text, "%.120e", magnitude);
    std::string mantissa;
    const char* p = text;
    for (; *p != 'e'; ++p) {
        if (*p != '.') mantissa.push_back(*p);
    }
    return RoundToSignificant(mantissa, std::atoi(p + 1));
}

// The integer's own digits: a 64-bit value is never made a single first, which would move the
// seventh digit of a value above 2^24.
DecimalDigits SignificantDigits(uint64_t magnitude) {
    if (magnitude == 0) return {"0", 0};
    std::string exact = Digits(magnitude);
    return RoundToSignificant(exact, static_cast<int>(exact.size()) - 1);
}

// The exponential form without sign or blanks: the first digit, a point and the others when
// there are more, "E", the exponent's sign and at least two digits ("1.234568E+07", "9E+09").
std::string ExponentialBody(const DecimalDigits& d) {
    int n = static_cast<int>(d.digits.size());
    std::string text(1, d.digits[0]);
    if (n > 1) {
        text += '.';
        text.append(d.digits, 1);
    }
    int shown = d.exponent + n - 1;
    char exponent[16];
    std::snprintf(exponent, sizeof exponent, "E%c%02d", shown < 0 ? '-' : '+', std::abs(shown));
    return text + exponent;
}

// The float text without sign or blanks: positional when it fits in seven digits, else exponential.
std::string FloatBody(const DecimalDigits& d) {
    int n = static_cast<int>(d.digits.size());
    int e = d.exponent;
    std::string text;
    if (e >= -7 && e <= 7 && n + e <= 7) {
        int k = n + e;
        if (k <= 0) {
            text += '.';
            text.append(static_cast<size_t>(-k), '0');
            text += d.digits;
        } else if (k < n) {
            text.append(d.digits, 0, static_cast<size_t>(k));
            text += '.';
            text.append(d.digits, static_cast<size_t>(k));
        } else {
            text += d.digits;
            text.append(static_cast<size_t>(k - n), '0');
        }
        return text;
    }
    return ExponentialBody(d);
}

// Appends the digits with a comma between every group of three, counted from the right.
void AppendWithSeparators(std::string& out, std::string_view digits) {
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
}

// The field for a value already split into integer digits ("" for 0) and decimal digits. A value
// whose part before the point (sign included) needs more than four positions beyond the
// template's is written in the exponential form of its seven `significant` digits instead, always
// exponential, so that no digit and no decimal is silently left out.
std::string LayOut(const NumberTemplate& p, bool negative, std::string_view integer_digits,
                   std::string_view decimal_digits, const DecimalDigits& significant) {
    std::string integer_text;
    if (negative) integer_text += '-';
    if (p.Separators()) {
        AppendWithSeparators(integer_text, integer_digits);
    } else {
        integer_text += integer_digits;
    }
    if (integer_digits.empty() && static_cast<int>(integer_text.size()) < p.IntegerPositions()) {
        integer_text += '0';
    }
    std::string field;
    field.reserve(static_cast<size_t>(p.IntegerPositions() + p.Decimals()) + 8);
    if (p.Dollar()) field += '$';
    int width = static_cast<int>(integer_text.size());
    if (width <= p.IntegerPositions()) {
        field.append(static_cast<size_t>(p.IntegerPositions() - width), ' ');
    } else if (width - p.IntegerPositions() <= 4) {
        field += '%';
    } else {
        field += negative ? "%-" : "%";
        return field + ExponentialBody(significant);
    }
    field += integer_text;
    if (p.HasPoint()) {
        field += '.';
        field += decimal_digits;
    }
    return field;
}

std::string StripLeadingZeros(const std::string& digits) {
    size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? "" : digits.substr(first);
}

}  // namespace

std::string FreeFormat(int64_t value) {
    std::string text(1, value < 0 ? '-' : ' ');
    text += Digits(Magnitude(value));
    text += ' ';
    return text;
}

std::string FreeFormat(float value) {
    value = FiniteOrLargest(value);
    DecimalDigits d = SignificantDigits(value);
    bool negative = value < 0 && d.digits != "0";
    std::string text(1, negative ? '-' : ' ');
    text += FloatBody(d);
    text += ' ';
    return text;
}

bool NumberTemplate::AppendFitting(std::string& out, bool negative, uint64_t integer_part,
                                   uint64_t decimal_part) const {
    char field[kFieldRoom];
    char* end = WriteFitting(field, negative, integer_part, decimal_part, Padding::Blanks);
    if (end == nullptr) return false;
    out.append(field, end);
    return true;
}

void NumberTemplate::AppendTo(std::string& out, int64_t value) const {
    if (Fits() && AppendFitting(out, value < 0, Magnitude(value), 0)) return;
    std::string digits = value == 0 ? "" : Digits(Magnitude(value));
    out += LayOut(*this, value < 0, digits, std::string(decimals_, '0'),
                  SignificantDigits(Magnitude(value)));
}

void NumberTemplate::AppendTo(std::string& out, float value) const {
    if (uint64_t rounded = 0; RoundQuickly(value, rounded)) {
        const uint64_t unit = decimal::kPowersOfTen[static_cast<size_t>(decimals_)];
        if (Fits() && AppendFitting(out, value < 0, rounded / unit, rounded % unit)) return;
        std::string integer_digits = rounded / unit == 0 ? "" : Digits(rounded / unit);
        std::string decimal_digits;
        if (decimals_ > 0) {
            decimal_digits = std::to_string(rounded % unit);
            decimal_digits.insert(0, static_cast<size_t>(decimals_) - decimal_digits.size(), '0');
        }
        out += LayOut(*this, value < 0, integer_digits, decimal_digits, SignificantDigits(value));
        return;
    }
    const double magnitude = std::fabs(static_cast<double>(value));
    // The exact decimal value: a float has at most 149 digits after the point.
    char text[512];
    std::snprintf(text, sizeof text, "%.150f", magnitude);
    std::string exact(text);
    size_t point = exact.find('.');
    std::string integer_digits = exact.substr(0, point);
    std::string decimal_digits = exact.substr(point + 1, decimals_);
    if (exact[point + 1 + decimals_] >= '5') {
        std::string all = integer_digits + decimal_digits;
        bool grew = IncrementDigits(all);
        integer_digits = all.substr(0, integer_digits.size() + (grew ? 1 : 0));
        decimal_digits = all.substr(integer_digits.size());
    }
    out += LayOut(*this, value < 0, StripLeadingZeros(integer_digits), decimal_digits,
                  SignificantDigits(value));
}

namespace {

// `digits` / 10^decimals in the fixed form, "0.000123" below 1, when that is shorter than the
// exponential form of the same significant digits ("1.23e-04"); nullptr when it is not, and the
// caller leaves the choice to std::to_chars. The digits have no trailing zero after the point.
char* WriteFixedIfShorter(char* to, bool negative, uint64_t digits, int decimals) {
    const int count = decimal::Count(digits);
    uint64_t significant = digits;
    while (significant >= 10 && significant % 10 == 0) significant /= 10;
    const int significant_count = decimal::Count(significant);
    const int integer_count = count - decimals;  // 0 or less below 1
    const int fixed_size = decimals == 0 ? count : integer_count > 0 ? count + 1 : 2 + decimals;
    // The exponent has two digits here: "e+06", "e-04".
    const int exponential_size = significant_count + (significant_count > 1 ? 1 : 0) + 4;
    if (fixed_size >= exponential_size) return nullptr;
    if (negative) *to++ = '-';
    char* const end = to + fixed_size;
    if (integer_count <= 0) {
        char* first = decimal::PutBefore(end, digits);
        while (first > to + 2) *--first = '0';
        to[0] = '0';
        to[1] = '.';
        return end;
    }
    // All the digits at once, the integer's then moved one place left for the point.
    decimal::PutBefore(end, digits);
    if (decimals > 0) {
        for (int i = 0; i < integer_count; ++i) to[i] = to[i + 1];
        to[integer_count] = '.';
    }
    return end;
}

// Of the texts with `decimals` decimals next to the single mantissa / 2^shift, the one that reads
// back as it (the nearer, the even one where both are as near), as its digits; none when
// neither does. Exact in 64 bits up to 10 decimals.
std::optional<uint64_t> NearestReadingBack(uint64_t mantissa, int shift, int decimals) {
    // In halves of 1 / (10^decimals x 2^shift): the value, the step from one text of these
    // decimals to the next, and the distance from the value to the next single (either side).
    const uint64_t power = decimal::kPowersOfTen[static_cast<size_t>(decimals)];
    const uint64_t value_halves = 2 * mantissa * power;
    const int step_shift = shift + 1;
    const uint64_t below = value_halves >> step_shift;
    const uint64_t under = value_halves - (below << step_shift);
    const uint64_t over = (uint64_t{1} << step_shift) - under;
    // A text reads back as the single when it lies nearer to it than to the next one; right
    // between the two, when the single's mantissa is even.
    const bool even = (mantissa & 1) == 0;
    auto reads_back = [&](uint64_t distance) {
        return distance < power || (distance == power && even);
    };
    const bool below_reads_back = reads_back(under);
    const bool above_reads_back = reads_back(over);
    if (!below_reads_back && !above_reads_back) return std::nullopt;
    const bool take_below = below_reads_back && (!above_reads_back || under < over ||
                                                 (under == over && below % 2 == 0));
    return take_below ? below : below + 1;
}

// The shortest text of the usual singles, from 2^-10 up to 2^23, in their fixed form: the fewest
// decimals with a text that reads back as the single, found with exact integers. Nullptr for
// other values, and where the exponential form is as short.
char* WriteShortestFixed(char* to, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const uint64_t mantissa = (bits & 0x7FFFFF) | 0x800000;
    const int shift = 150 - static_cast<int>((bits >> 23) & 0xFF);  // value = mantissa / 2^shift
    // Below a power of two the next single is nearer than above it: std::to_chars's case.
    if (shift < 1 || shift > 33 || mantissa == 0x800000) return nullptr;
    // A text reads back for every number of decimals from the one whose step is below the step
    // between singles (2^-shift, which takes 10 decimals at most here), and for none below
    // the fewest: so the search starts there (log10(2) is about 1233 / 4096, a little less) and
    // goes down while a text still reads back.
    int decimals = ((shift * 1233) >> 12) + 1;
    std::optional<uint64_t> digits = NearestReadingBack(mantissa, shift, decimals);
    while (!digits && decimals < 10) digits = NearestReadingBack(mantissa, shift, ++decimals);
    if (!digits) return nullptr;
    while (decimals > 0) {
        const std::optional<uint64_t> fewer = NearestReadingBack(mantissa, shift, decimals - 1);
        if (!fewer) break;
        digits = fewer;
        --decimals;
    }
    return WriteFixedIfShorter(to, (bits >> 31) != 0, *digits, decimals);
}

}  // namespace

char* WriteShortest(char* to, float value) {
    if (char* end = WriteShortestFixed(to, value)) return end;
    return std::to_chars(to, to + kShortestSingleRoom, value).ptr;
}

std::string FormatWithTemplate(std::string_view pattern, int64_t value) {
    std::string field;
    NumberTemplate(pattern).AppendTo(field, value);
    return field;
}

std::string FormatWithTemplate(std::string_view pattern, float value) {
    std::string field;
    NumberTemplate(pattern).AppendTo(field, value);
    return field;
}

bool ParsePlainInteger(std::string_view text, int64_t& value) {
    size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    size_t digits = text.size() - i;
    if (digits == 0 || digits > 18) return false;
    int64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        magnitude = magnitude * 10 + (text[i] - '0');
    }
    value = text[0] == '-' ? -magnitude : magnitude;
    return true;
}

std::string StoreInField(std::string_view text, size_t width) {
    std::string field;
    StoreInField(field, text, width);
    return field;
}

void StoreInField(std::string& field, std::string_view text, size_t width) {
    field.assign(text.substr(0, width));
    field.resize(width, ' ');
}

std::string_view TrimLeft(std::string_view text) {
    size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

float SingleQuotient(int64_t numerator, int64_t divisor, int64_t factor) {
    constexpr int64_t kExactInSingle = int64_t{1} << std::numeric_limits<float>::digits;
#if FLT_EVAL_METHOD == 0
    // Both operands are exact singles: one IEEE division rounds the exact quotient correctly.
    if (numerator >= -kExactInSingle && numerator <= kExactInSingle && divisor <= kExactInSingle &&
        factor <= kExactInSingle / divisor) {
        return static_cast<float>(numerator) / static_cast<float>(divisor * factor);
    }
#endif
    // Long division in 128 bits: 25 quotient bits (the 24 of the significand and one for
    // rounding) and a sticky bit for any remainder left beyond them.
    __extension__ using Uint128 = unsigned __int128;
    if (numerator == 0) return 0.0f;
    const Uint128 magnitude = numerator < 0 ? Uint128{0} - static_cast<Uint128>(numerator)
                                            : static_cast<Uint128>(numerator);
    const Uint128 denominator = static_cast<Uint128>(divisor) * static_cast<Uint128>(factor);
    constexpr Uint128 kRoundingWidth = Uint128{1} << (std::numeric_limits<float>::digits + 1);
    Uint128 quotient = magnitude / denominator;
    Uint128 remainder = magnitude % denominator;
    int exponent = 0;  // the value is (quotient + remainder / denominator) x 2^exponent
    while (quotient < kRoundingWidth / 2) {
        quotient <<= 1;
        remainder <<= 1;
        --exponent;
        if (remainder >= denominator) {
            remainder -= denominator;
            quotient |= 1;
        }
    }
    bool sticky = remainder != 0;
    while (quotient >= kRoundingWidth) {
        sticky |= (quotient & 1) != 0;
        quotient >>= 1;
        ++exponent;
    }
    auto significand = static_cast<uint32_t>(quotient >> 1);
    bool half = (quotient & 1) != 0;
    if (half && (sticky || (significand & 1) != 0)) ++significand;
    float value = std::ldexp(static_cast<float>(significand), exponent + 1);
    return numerator < 0 ? -value : value;
}

}  // namespace zebu
