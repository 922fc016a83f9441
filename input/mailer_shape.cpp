/*
 * Recognises lines the mailer writes: a day header by ten leading dashes, or an event line by a
 * printable mark, a blank, a time stamp and two blanks.
 */
#include "input/mailer_shape.h"

namespace zebu {

namespace {

constexpr std::string_view kDayHeaderStart = "----------";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSixtiethDigit(char c) {
    return c >= '0' && c <= '5';
}

// Columns 3 to 10: "HH:MM:SS", or " H:MM:SS".
bool IsTimeStamp(std::string_view time) {
    // The hour's first character may be a blank or 0 to 2, so "35" fails while "29" passes.
    const bool hour = (time[0] == ' ' || (time[0] >= '0' && time[0] <= '2')) && IsDigit(time[1]);
    return hour && time[2] == ':' && IsSixtiethDigit(time[3]) && IsDigit(time[4]) &&
           time[5] == ':' && IsSixtiethDigit(time[6]) && IsDigit(time[7]);
}

}  // namespace

bool HasMailerShape(std::string_view line) {
    if (line.substr(0, kDayHeaderStart.size()) == kDayHeaderStart) return true;
    // This length check comes before any index up to 11 is read.
    if (line.size() < 12) return false;
    const char mark = line[0];
    return mark > ' ' && mark < '\x7F' && line[1] == ' ' && IsTimeStamp(line.substr(2, 8)) &&
           line[10] == ' ' && line[11] == ' ';
}

}  // namespace zebu
