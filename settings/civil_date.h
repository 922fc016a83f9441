// A calendar date (the proleptic Gregorian calendar), as the period keywords name it and as a
// log's day header gives it. Day numbers count from 1970-01-01, so whole days between dates are a
// subtraction.
#pragma once

#include <compare>
#include <cstdint>
#include <cstdio>
#include <string>

namespace zebu {

struct CivilDate {
    int Year = 1970;
    int Month = 1;  // 1 to 12
    int Day = 1;    // 1 to the month's length

    friend auto operator<=>(const CivilDate&, const CivilDate&) = default;
};

constexpr bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int DaysInMonth(int year, int month) {
    constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kLengths[month - 1];
}

// True when the date exists: a month 1 to 12 and a day within it.
constexpr bool IsValidDate(const CivilDate& date) {
    return date.Day >= 1 && date.Day <= DaysInMonth(date.Year, date.Month);
}

// The day number of a date: 0 for 1970-01-01, negative before it.
constexpr int64_t DayNumber(const CivilDate& date) {
    const int64_t y = date.Month <= 2 ? int64_t{date.Year} - 1 : date.Year;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t year_of_era = y - era * 400;
    const int64_t month_index = date.Month > 2 ? date.Month - 3 : date.Month + 9;
    const int64_t day_of_year = (153 * month_index + 2) / 5 + date.Day - 1;
    const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + day_of_era - 719468;
}

// The date of a day number.
constexpr CivilDate DateOfDayNumber(int64_t days) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t day_of_era = days - era * 146097;
    const int64_t year_of_era =
        (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const int64_t month_index = (5 * day_of_year + 2) / 153;
    const int day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
    const int month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
    const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int>(year), month, day};
}

// "YYYY-MM-DD".
inline std::string IsoText(const CivilDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
    return text;
}

}  // namespace zebu
