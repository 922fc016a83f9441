#include "scan/activity.h"

#include <gtest/gtest.h>

#include "scan/scan_test_support.h"

namespace zebu {
namespace {

using testing::LogLine;
using testing::LogText;
using testing::ScanText;

TEST(Activity, HourOfALogLine) {
    struct Case {
        const char* line;
        std::optional<int> hour;
    } cases[] = {
        {"+ 14:05:22  Calling", 14},     {"+  9:05:07  Calling", 9},  // the hour blank-padded
        {"+ 09:05:07  Calling", 9},      {"+ 00:00:00  x", 0},
        {"+ 23:59:59  x", 23},           {"+ 24:00:00  x", std::nullopt},
        {"+ 9:05:07  x", std::nullopt},  // not in columns 3 to 10
        {"+ 14.05.22  x", std::nullopt}, {"+ 14:0x:22  x", std::nullopt},
        {"+ 14:05", std::nullopt},       {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(HourOfLogLine(c.line), c.hour) << c.line;
}

std::string Header(const char* date) {
    return std::string("----------  ") + date + ", FD 2.02";
}

// Records are counted by the day section and the hour of the line that closed them; excluded
// records are not counted, so the tables add up to what the work files hold.
TEST(Activity, RecordsCountInTheirSectionAndHour) {
    const std::string log = LogText({
        LogLine('+', "Calling Early, 1:1/1", " 1:00:00"),  // before any header: undated
        LogLine('=', "BUSY", " 1:00:05"),
        Header("Thu 04 Jul 91"),
        LogLine('+', "Calling Zebra, 2:250/1", "10:00:00"),
        LogLine('=', "CONNECT 2400", "10:00:10"),
        LogLine('*', "Sent C:\\OUT\\00FF0012.MO0; 4096 bytes, 1024 cps", "10:00:20"),
        LogLine('*', "Rcvd C:\\IN\\NODELIST.Z12; 2000 bytes, 1000 cps", "10:00:30"),
        LogLine('+', "Mail transfer completed", "11:00:00"),
        Header("Thu 31 Feb 91"),  // no such day: the section goes on
        LogLine('+', "Calling Excluded, 9:9/9", "12:00:00"),
        LogLine('=', "BUSY", "12:00:01"),
        Header("Fri 5 Jul 91"),
        LogLine('+', "Calling Zebra, 2:250/1", "23:10:00"),
        LogLine('=', "BUSY", "23:10:01"),
        Header("Thu 04 Jul 91"),  // an earlier date again: its own row grows
        LogLine('=', "NO CARRIER", "xx:xx:xx"),
        LogLine('+', "Calling Zebra, 2:250/1", "xx:xx:xx"),
        LogLine('=', "BUSY", "--:--:--"),
    });
    RunSettings settings;
    settings.JsonPath = "data.json";  // a run that writes the data counts the activity
    settings.ExclusionList[0] = "9:9/9";
    settings.ExclusionCount = 1;
    testing::ScanOutput out = ScanText(log, settings);
    const ActivityTables& a = out.state.Activity;
    settings.JsonPath.clear();  // a run that writes neither counts nothing
    EXPECT_EQ(ScanText(log, settings).state.Activity.Hours[10], ActivityCounts{});

    EXPECT_EQ(a.Undated.Sessions, 1);
    EXPECT_EQ(a.Undated.CallsOut, 1);
    ASSERT_EQ(a.Days.size(), 2u);
    EXPECT_EQ(a.Days[0].Date, (CivilDate{1991, 7, 4}));
    EXPECT_EQ(a.Days[0].Counts.Sessions, 2);  // the connected session and the last busy call
    EXPECT_EQ(a.Days[0].Counts.CallsOut, 2);
    EXPECT_EQ(a.Days[0].Counts.MessageBytesOut, 4096);
    EXPECT_EQ(a.Days[0].Counts.FileBytesIn, 2000);
    EXPECT_EQ(a.Days[1].Date, (CivilDate{1991, 7, 5}));
    EXPECT_EQ(a.Days[1].Counts.Sessions, 1);
    EXPECT_EQ(a.OtherDays.Sessions, 0);

    EXPECT_EQ(a.Hours[1].Sessions, 1);
    EXPECT_EQ(a.Hours[10].FileBytesIn, 2000);  // the transfer line closed its record at 10
    EXPECT_EQ(a.Hours[11].MessageBytesOut, 4096);
    EXPECT_EQ(a.Hours[12].Sessions, 0);  // the excluded node
    EXPECT_EQ(a.Hours[23].Sessions, 1);
    EXPECT_EQ(a.NoHour.Sessions, 1);

    EXPECT_EQ(a.FirstDay, (CivilDate{1991, 7, 4}));
    EXPECT_EQ(a.CurrentDay, (CivilDate{1991, 7, 4}));

    ActivityCounts by_day = a.Undated, by_hour = a.NoHour;
    AddActivity(by_day, a.OtherDays);
    for (const DayActivity& day : a.Days) AddActivity(by_day, day.Counts);
    for (const ActivityCounts& hour : a.Hours) AddActivity(by_hour, hour);
    EXPECT_EQ(by_day.Sessions, static_cast<int64_t>(out.sessions.size()));
    for (const ActivityCounts& sum : {by_day, by_hour}) {
        EXPECT_EQ(sum.Sessions, 4);
        EXPECT_EQ(sum.CallsOut, 4);
        EXPECT_EQ(sum.MessageBytesOut, 4096);
        EXPECT_EQ(sum.FileBytesIn, 2000);
    }
}

// However many dates a damaged log names, the table holds kMaxActivityDays of them; the records
// of the others are counted together, so every record is still counted once.
TEST(Activity, TheDayTableIsBounded) {
    ActivityTables a;
    SessionTally call;
    call.CallsOut = 1;
    const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int64_t first = DayNumber({1980, 1, 1});
    const size_t dates = kMaxActivityDays + 10;  // every third day from 1980 on
    for (size_t i = 0; i < dates; ++i) {
        CivilDate date = DateOfDayNumber(first + static_cast<int64_t>(i) * 3);
        char header[40];
        std::snprintf(header, sizeof header, "----------  Mon %02d %s %02d", date.Day,
                      months[date.Month - 1], date.Year % 100);
        EnterDaySection(a, header);
        CountSessionRecord(a, "+ 10:00:00  BUSY", call);
    }
    EXPECT_EQ(a.Days.size(), kMaxActivityDays);
    EXPECT_EQ(a.OtherDays.Sessions, 10);
    EnterDaySection(a, "----------  Tue 01 Jan 80");  // listed already
    CountSessionRecord(a, "+ 10:00:00  BUSY", call);
    EXPECT_EQ(a.Days.front().Counts.Sessions, 2);
    EXPECT_EQ(a.Hours[10].Sessions, static_cast<int64_t>(dates) + 1);
}

}  // namespace
}  // namespace zebu
