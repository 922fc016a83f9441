#include "scan/log_fields.h"

#include <cstring>
#include <limits>

namespace zebu {

size_t LastPosition(std::string_view text, std::string_view pattern) {
    if (pattern.empty()) return 0;
    size_t found = text.rfind(pattern);
    return found == std::string_view::npos ? 0 : found + 1;
}

std::string_view Columns(std::string_view text, size_t first, size_t last) {
    if (first < 1) first = 1;
    if (first > text.size() || last < first) return {};
    return text.substr(first - 1, last - first + 1);
}

std::string_view TextAfterLast(std::string_view text, char x) {
    if (text.empty()) return text;
    const void* found = memrchr(text.data(), x, text.size());
    if (found == nullptr) return text;
    return text.substr(static_cast<size_t>(static_cast<const char*>(found) - text.data()) + 1);
}

namespace {

bool IsNumberBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads a text character by character with the blanks taken out.
class BlanklessCursor {
  public:
    explicit BlanklessCursor(std::string_view text) : text_(text) { Skip(); }
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    void Advance() {
        ++pos_;
        Skip();
    }
    // The character after the current one, blanks skipped, without moving.
    char PeekSecond() const {
        size_t p = pos_ + 1;
        while (p < text_.size() && IsNumberBlank(text_[p])) ++p;
        return p < text_.size() ? text_[p] : '\0';
    }

  private:
    void Skip() {
        while (pos_ < text_.size() && IsNumberBlank(text_[pos_])) ++pos_;
    }
    std::string_view text_;
    size_t pos_ = 0;
};

// The mantissa's significant digits (leading zeros dropped) and the count of digits before the
// point, so that the value is 0.D1D2... x 10^point. Digits past the kept ones only matter for
// rounding, so only whether any of them is non-zero is kept.
struct Significand {
    static constexpr int kKept = 40;
    char digits[kKept];
    int count = 0;
    bool nonzero_beyond = false;
    int64_t point = 0;

    void AddDigit(char d, bool before_point) {
        if (count == 0 && d == '0') {
            if (!before_point) --point;  // 0.05: each zero after the point lowers the scale
            return;
        }
        if (before_point) ++point;
        if (count < kKept) {
            digits[count++] = d;
        } else if (d != '0') {
            nonzero_beyond = true;
        }
    }
    int DigitAt(int64_t index) const {  // 0-based; zero past the kept digits
        return index >= 0 && index < count ? digits[index] - '0' : 0;
    }
    bool AnyNonzeroFrom(int64_t index) const {
        for (int64_t i = index < 0 ? 0 : index; i < count; ++i) {
            if (digits[i] != '0') return true;
        }
        return nonzero_beyond;
    }
};

constexpr int64_t kExponentLimit = 1'000'000;  // far past every value that is not held anyway

// The value of 0.D x 10^point rounded to an integer, halves to even; `saturated` when it does not
// fit in 64 bits.
uint64_t RoundedMagnitude(const Significand& s, bool& saturated) {
    saturated = false;
    if (s.count == 0 || s.point < 0) return 0;
    if (s.point > 19) {
        saturated = true;
        return 0;
    }
    uint64_t whole = 0;
    for (int64_t i = 0; i < s.point; ++i) whole = whole * 10 + static_cast<uint64_t>(s.DigitAt(i));
    int first_dropped = s.DigitAt(s.point);
    bool up = first_dropped > 5 ||
              (first_dropped == 5 && (s.AnyNonzeroFrom(s.point + 1) || (whole & 1) != 0));
    if (up) ++whole;  // at most 10^19, still inside 64 bits unsigned
    return whole;
}

// The common case, a whole number of at most 18 digits: gives false when the text needs the
// general reading (a point, an exponent, more digits).
bool SimpleWholeNumber(std::string_view text, int64_t& value) {
    size_t i = 0;
    const size_t size = text.size();
    auto skip_blanks = [&] {
        while (i < size && IsNumberBlank(text[i])) ++i;
    };
    skip_blanks();
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
        skip_blanks();
    }
    int64_t magnitude = 0;
    int digits = 0;
    for (; i < size; ++i) {
        char c = text[i];
        if (IsDigit(c)) {
            if (++digits > 18) return false;
            magnitude = magnitude * 10 + (c - '0');
        } else if (!IsNumberBlank(c)) {
            break;
        }
    }
    if (i < size) {
        char c = text[i];
        if (c == '.' || c == 'E' || c == 'e' || c == 'D' || c == 'd') return false;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

int64_t NumberValue(std::string_view text) {
    int64_t simple = 0;
    if (SimpleWholeNumber(text, simple)) return simple;
    BlanklessCursor in(text);
    bool negative = false;
    if (in.Peek() == '+' || in.Peek() == '-') {
        negative = in.Peek() == '-';
        in.Advance();
    }
    Significand s;
    bool any_digit = false;
    while (IsDigit(in.Peek())) {
        s.AddDigit(in.Peek(), true);
        any_digit = true;
        in.Advance();
    }
    if (in.Peek() == '.') {
        in.Advance();
        while (IsDigit(in.Peek())) {
            s.AddDigit(in.Peek(), false);
            any_digit = true;
            in.Advance();
        }
    }
    if (!any_digit) return 0;

    char e = in.Peek();
    if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
        // The exponent counts only with digits; otherwise the number ends before the letter.
        char after = in.PeekSecond();
        bool has_exponent = IsDigit(after);
        bool exponent_negative = false;
        if (after == '+' || after == '-') {
            in.Advance();  // at the sign
            exponent_negative = after == '-';
            has_exponent = IsDigit(in.PeekSecond());
        }
        if (has_exponent) {
            in.Advance();  // at the first exponent digit
            int64_t exponent = 0;
            while (IsDigit(in.Peek())) {
                if (exponent < kExponentLimit) exponent = exponent * 10 + (in.Peek() - '0');
                in.Advance();
            }
            s.point += exponent_negative ? -exponent : exponent;
        }
    }

    bool saturated = false;
    uint64_t magnitude = RoundedMagnitude(s, saturated);
    constexpr uint64_t kMaxPositive = std::numeric_limits<int64_t>::max();
    if (negative) {
        if (saturated || magnitude > kMaxPositive) return std::numeric_limits<int64_t>::min();
        return -static_cast<int64_t>(magnitude);
    }
    if (saturated || magnitude > kMaxPositive) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(magnitude);
}

void NextPiece(std::string_view& rest, std::string_view separators, std::string_view& piece) {
    if (separators.size() == 1) {  // the usual case: one separator character
        const char separator = separators[0];
        const size_t size = rest.size();
        size_t i = 0;
        while (i < size && rest[i] == separator) ++i;
        const void* next = i < size ? std::memchr(rest.data() + i, separator, size - i) : nullptr;
        size_t j = next ? static_cast<size_t>(static_cast<const char*>(next) - rest.data()) : size;
        size_t k = j;
        while (k < size && rest[k] == separator) ++k;
        piece = rest.substr(i, j - i);
        rest = rest.substr(k);
        return;
    }
    auto is_separator = [separators](char c) {
        for (char s : separators) {
            if (c == s) return true;
        }
        return false;
    };
    const size_t size = rest.size();
    piece = {};
    size_t i = 0;
    while (i < size && is_separator(rest[i])) ++i;
    size_t j = i;
    while (j < size && !is_separator(rest[j])) ++j;
    size_t k = j;
    while (k < size && is_separator(rest[k])) ++k;
    piece = rest.substr(i, j - i);
    rest = rest.substr(k);
}

size_t BackwardMatch(int64_t start, std::string_view text, std::string_view pattern) {
    const int64_t length = static_cast<int64_t>(text.size());
    const int64_t pattern_length = static_cast<int64_t>(pattern.size());
    if (pattern_length == 0) return 0;
    int64_t end = length;
    if (start != -1 && start <= length - pattern_length + 1) end = start + pattern_length - 1;
    if (pattern_length > length || end < pattern_length) return 0;
    for (; end >= pattern_length; --end) {
        int64_t k = pattern_length;
        while (k > 0 &&
               (pattern[k - 1] == '?' || pattern[k - 1] == text[end - pattern_length + k - 1]))
            --k;
        if (k == 0) return static_cast<size_t>(end - pattern_length + 1);
    }
    return 0;
}

bool IsMailFile(std::string_view line) {
    static constexpr std::string_view kMailFileCodes[] = {"MO", "TU", "WE", "TH", "FR", "SA",
                                                          "SU", "OU", "PK", "CU", "HU", "DU"};
    // The last "." that is not the line's last character: BackwardMatch from column length - 1.
    if (line.size() < 2) return false;
    const void* dot = memrchr(line.data(), '.', line.size() - 1);
    if (dot == nullptr) return false;
    size_t p = static_cast<size_t>(static_cast<const char*>(dot) - line.data());  // 0-based
    if (p + 2 >= line.size()) return false;  // only one character follows it
    const char first = line[p + 1], second = line[p + 2];
    for (std::string_view code : kMailFileCodes) {
        if (first == code[0] && second == code[1]) return true;
    }
    return false;
}

}  // namespace zebu
