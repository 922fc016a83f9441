// The date of a day header, the line the mailer writes when a new day starts
// ("----------  Thu 04 Jul 91, FrontDoor ..."). The chosen period and the activity per day both
// go by it.
#pragma once

#include <optional>
#include <string_view>

#include "settings/civil_date.h"

namespace zebu {

// True for a line that starts a day section: one that holds "---" anywhere (the scanner's test).
bool IsDayHeader(std::string_view line);

// The date a day header names, from its columns 13 to 25 split at blanks: the second piece is the
// day (1 to 31), the third the month (its first three letters, Jan to Dec in any letter case) and
// the fourth the year (two digits, 80-99 meaning 19xx and 00-79 20xx, or four digits; a comma
// right after the digits is ignored). No value when the header names no date that exists.
std::optional<CivilDate> DayHeaderDate(std::string_view header);

}  // namespace zebu
