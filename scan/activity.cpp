/*
 * Counts sessions, calls and bytes into the day and hour tables. EnterDaySection keeps Days sorted
 * by date and points CurrentSlot at the current section's row. CountSessionRecord and
 * CountTransferRecord then add each record to that slot and to the hour read from its closing
 * line, so the day table and the hour table sum to the same totals. Every sum goes through
 * SaturatingAdd.
 */
#include "scan/activity.h"

#include <algorithm>

#include "scan/day_header.h"
#include "scan/scanner_state.h"
#include "text/format.h"

namespace zebu {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A blank tens digit reads as 0, so " 9" gives 9; callers check the digits first.
int TwoDigits(char tens, char ones) {
    return (tens == ' ' ? 0 : tens - '0') * 10 + (ones - '0');
}

// The two negative sentinels pick the Undated and OtherDays sums; any other value is an index
// EnterDaySection set into Days.
ActivityCounts& DaySlot(ActivityTables& tables) {
    switch (tables.CurrentSlot) {
        case ActivityTables::kUndated:
            return tables.Undated;
        case ActivityTables::kOtherDays:
            return tables.OtherDays;
        default:
            return tables.Days[static_cast<size_t>(tables.CurrentSlot)].Counts;
    }
}

// A line without a readable hour sends the record to NoHour, so each record lands in one hour
// slot.
ActivityCounts& HourSlot(ActivityTables& tables, std::string_view closing_line) {
    std::optional<int> hour = HourOfLogLine(closing_line);
    return hour ? tables.Hours[static_cast<size_t>(*hour)] : tables.NoHour;
}

// Adds a record's counts to its day and to its hour.
void CountRecord(ActivityTables& tables, std::string_view closing_line,
                 const ActivityCounts& record) {
    AddActivity(DaySlot(tables), record);
    AddActivity(HourSlot(tables, closing_line), record);
}

}  // namespace

// A header without a readable date returns before anything changes. lower_bound keeps Days sorted
// and finds a date seen before, so an earlier date after a later one adds to its old row. Once the
// table holds kMaxActivityDays dates, a new date goes to OtherDays but still becomes CurrentDay.
void EnterDaySection(ActivityTables& tables, std::string_view header) {
    std::optional<CivilDate> date = DayHeaderDate(header);
    if (!date) return;
    if (!tables.FirstDay) tables.FirstDay = date;
    tables.CurrentDay = date;
    auto at =
        std::lower_bound(tables.Days.begin(), tables.Days.end(), *date,
                         [](const DayActivity& day, const CivilDate& d) { return day.Date < d; });
    if (at == tables.Days.end() || at->Date != *date) {
        if (tables.Days.size() >= kMaxActivityDays) {
            tables.CurrentSlot = ActivityTables::kOtherDays;
            return;
        }
        // The insert shifts later rows, but CurrentSlot is taken from the returned iterator just
        // below, so it points at the new row.
        at = tables.Days.insert(at, DayActivity{*date, {}});
    }
    tables.CurrentSlot = static_cast<int>(at - tables.Days.begin());
}

std::optional<int> HourOfLogLine(std::string_view line) {
    // Columns 3 to 10, " 9:05:07" or "23:58:40", read in place: every record written is counted
    // by the hour of its closing line, on the scan's busiest thread.
    if (line.size() < 10) return std::nullopt;
    // The time starts at index 2, column 3: in "+ 14:05:22" time[0..7] is "14:05:22", with colons
    // at 2 and 5; the size test ensures index 9 exists.
    const char* time = line.data() + 2;
    if (time[2] != ':' || time[5] != ':') return std::nullopt;
    if (!(IsDigit(time[0]) || time[0] == ' ') || !IsDigit(time[1])) return std::nullopt;
    for (size_t i : {3, 4, 6, 7}) {
        if (!IsDigit(time[i])) return std::nullopt;
    }
    int hour = TwoDigits(time[0], time[1]);
    // Hours 24 and up are refused, so Hours is indexed 0 to 23 only.
    if (hour >= kHoursPerDay) return std::nullopt;
    return hour;
}

void AddActivity(ActivityCounts& sum, const ActivityCounts& more) {
    sum.Sessions = SaturatingAdd(sum.Sessions, more.Sessions);
    sum.CallsOut = SaturatingAdd(sum.CallsOut, more.CallsOut);
    sum.CallsIn = SaturatingAdd(sum.CallsIn, more.CallsIn);
    sum.MessageBytesOut = SaturatingAdd(sum.MessageBytesOut, more.MessageBytesOut);
    sum.MessageBytesIn = SaturatingAdd(sum.MessageBytesIn, more.MessageBytesIn);
    sum.FileBytesOut = SaturatingAdd(sum.FileBytesOut, more.FileBytesOut);
    sum.FileBytesIn = SaturatingAdd(sum.FileBytesIn, more.FileBytesIn);
}

void CountSessionRecord(ActivityTables& tables, std::string_view closing_line,
                        const SessionTally& tally) {
    // A tally whose counters sum to 0 is not counted at all, neither by day nor by hour.
    if (SessionCounterSum(tally) == 0) return;  // no session, as a group of such is no row
    ActivityCounts record;
    record.Sessions = 1;
    record.CallsOut = tally.CallsOut;
    record.CallsIn = tally.CallsIn;
    record.MessageBytesOut = tally.MessageBytesOut;
    record.MessageBytesIn = tally.MessageBytesIn;
    CountRecord(tables, closing_line, record);
}

void CountTransferRecord(ActivityTables& tables, std::string_view closing_line,
                         const FileTally& file) {
    // A transfer record adds bytes only; its Sessions stays 0, so only session records count
    // sessions.
    ActivityCounts record;
    record.FileBytesOut = file.FileBytesOut;
    record.FileBytesIn = file.FileBytesIn;
    CountRecord(tables, closing_line, record);
}

}  // namespace zebu
