/*
 * Reads the date out of a day header: the thirteen columns from column 13 are split at blanks, and
 * the second, third and fourth pieces are parsed as day, month and year. A date comes back only
 * when all three parse and IsValidDate accepts the result. IsDayHeader is a separate and much
 * looser test for whether a line starts a day.
 */
#include "scan/day_header.h"

#include <array>

namespace zebu {

namespace {

// Column 13 is index 12, and a width of 13 covers indices 12 to 24, so the four-digit year in "Thu
// 4 Jul 1991" is cut to "199" and rejected.
constexpr size_t kDateColumn = 13;
constexpr size_t kDateWidth = 13;  // columns 13 to 25

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The value of a text of one to four digits; no value for anything else.
std::optional<int> DigitsValue(std::string_view text) {
    // Capping the text at four digits keeps the value at most 9999, so the int cannot overflow.
    if (text.empty() || text.size() > 4) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (!IsDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::optional<int> MonthNumber(std::string_view piece) {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (piece.size() < 3) return std::nullopt;
    const char first_three[3] = {AsciiLower(piece[0]), AsciiLower(piece[1]), AsciiLower(piece[2])};
    for (size_t i = 0; i < kMonths.size(); ++i) {
        if (kMonths[i] == std::string_view(first_three, 3)) return static_cast<int>(i) + 1;
    }
    return std::nullopt;
}

std::optional<int> YearNumber(std::string_view piece) {
    // Only one trailing comma is dropped: "91," gives 1991, while "91,," keeps a comma and fails.
    if (!piece.empty() && piece.back() == ',') piece.remove_suffix(1);
    std::optional<int> year = DigitsValue(piece);
    if (!year) return std::nullopt;
    if (piece.size() == 4) return year;
    // Two digits pivot at 80: 79 gives 2079 and 80 gives 1980. Three digits fail.
    if (piece.size() == 2) return *year >= 80 ? 1900 + *year : 2000 + *year;
    return std::nullopt;
}

// The first four blank-separated pieces of `text` (fewer when there are fewer).
std::array<std::string_view, 4> FirstPieces(std::string_view text, size_t& count) {
    std::array<std::string_view, 4> pieces{};
    count = 0;
    size_t at = 0;
    while (count < pieces.size()) {
        at = text.find_first_not_of(' ', at);
        if (at == std::string_view::npos) break;
        size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        pieces[count++] = text.substr(at, end - at);
        at = end;
    }
    return pieces;
}

}  // namespace

bool IsDayHeader(std::string_view line) {
    return line.find("---") != std::string_view::npos;
}

std::optional<CivilDate> DayHeaderDate(std::string_view header) {
    if (header.size() < kDateColumn) return std::nullopt;
    size_t count = 0;
    const auto pieces = FirstPieces(header.substr(kDateColumn - 1, kDateWidth), count);
    if (count < 4) return std::nullopt;
    // DigitsValue alone would accept "004"; this size check limits the day to one or two digits.
    const std::optional<int> day = pieces[1].size() <= 2 ? DigitsValue(pieces[1]) : std::nullopt;
    const std::optional<int> month = MonthNumber(pieces[2]);
    const std::optional<int> year = YearNumber(pieces[3]);
    if (!day || !month || !year) return std::nullopt;
    CivilDate date{*year, *month, *day};
    if (!IsValidDate(date)) return std::nullopt;
    return date;
}

}  // namespace zebu
