/*
 * Checks DayHeaderDate against header texts built the way the mailer writes them, both texts that
 * must give a date and texts that must not. Also checks CivilDate's day numbering, ordering and
 * ISO text.
 */
#include "scan/day_header.h"

#include <gtest/gtest.h>

#include <string>

namespace zebu {
namespace {

// The prefix is twelve characters, so the date text starts at column 13, where DayHeaderDate
// begins its slice.
std::string Header(const std::string& date) {
    return "----------  " + date;
}

TEST(DayHeaderDate, ReadsTheDateTheMailerWrites) {
    struct Case {
        std::string date;
        CivilDate expected;
    };
    const Case cases[] = {
        {"Thu 04 Jul 91, FrontDoor 2.02", {1991, 7, 4}},
        {"Thu 4 Jul 91, FD", {1991, 7, 4}},
        {"Sat 29 Feb 92", {1992, 2, 29}},
        {"mon 31 DEC 79", {2079, 12, 31}},  // the year pivot: 00-79 are 20xx
        {"Tue 01 jan 80", {1980, 1, 1}},    // and 80-99 19xx
        {"Fri 3 July 00", {2000, 7, 3}},    // the month's first three letters count
        {"Mo 5 Jan 2026", {2026, 1, 5}},    // four digits as they are
        {"Mo 5 Jan 2026,", {2026, 1, 5}},
        {"Thu  4 Jul 91", {1991, 7, 4}},  // blanks in a row are one break
    };
    for (const Case& c : cases) {
        std::optional<CivilDate> date = DayHeaderDate(Header(c.date));
        ASSERT_TRUE(date.has_value()) << c.date;
        EXPECT_EQ(*date, c.expected) << c.date;
    }
}

TEST(DayHeaderDate, NoDateWhenTheHeaderNamesNoDayThatExists) {
    for (const std::string date :
         {"Thu 30 Feb 91", "Thu 29 Feb 91", "Thu 00 Jul 91", "Thu 32 Jul 91", "Thu 04 Jux 91",
          "Thu 04 Ju 91", "Thu 4 Jul 911", "Thu 04 Jul 9", "Thu 4 Jul 1991" /* cut at col 25 */,
          "Thu 04 Jul", "", "Thu x4 Jul 91", "Th 4 Jul 91,,", "Thu 004 Jul 91"}) {
        EXPECT_FALSE(DayHeaderDate(Header(date)).has_value()) << date;
    }
    // This header is shorter than thirteen characters, so no slice is taken at all.
    EXPECT_FALSE(DayHeaderDate("---").has_value());
}

TEST(CivilDate, DayNumbersRoundTripAndOrder) {
    EXPECT_EQ(DayNumber({1970, 1, 1}), 0);
    EXPECT_EQ(DayNumber({2000, 3, 1}) - DayNumber({2000, 2, 28}), 2);
    // 1900 is not a leap year, so 1 Mar follows 28 Feb by one day. 2000 is a leap year, so the gap
    // there is two days.
    EXPECT_EQ(DayNumber({1900, 3, 1}) - DayNumber({1900, 2, 28}), 1);
    // Steps of 997 days across about 2190 years either side check that DateOfDayNumber inverts
    // DayNumber.
    for (int64_t day = -800000; day <= 800000; day += 997) {
        EXPECT_EQ(DayNumber(DateOfDayNumber(day)), day);
    }
    EXPECT_LT((CivilDate{1991, 7, 4}), (CivilDate{1991, 7, 5}));
    EXPECT_EQ(IsoText({1991, 7, 4}), "1991-07-04");
}

}  // namespace
}  // namespace zebu
