// Activity per day section and per hour of the day: sessions, calls and bytes counted as each
// session and transfer record is written, so that the sums over the days and over the hours are
// the report's totals. Only the page and the data show them: a run that writes neither counts
// nothing. The day table is bounded, whatever dates a damaged log names.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "settings/civil_date.h"

namespace zebu {

struct SessionTally;
struct FileTally;

// What one day or one hour saw. A session is a session record whose counters do not sum to 0 (a
// node whose records sum to 0 is no row of Part I either).
struct ActivityCounts {
    int64_t Sessions = 0;
    int64_t CallsOut = 0;
    int64_t CallsIn = 0;
    int64_t MessageBytesOut = 0;
    int64_t MessageBytesIn = 0;
    int64_t FileBytesOut = 0;
    int64_t FileBytesIn = 0;

    friend bool operator==(const ActivityCounts&, const ActivityCounts&) = default;
};

struct DayActivity {
    CivilDate Date;
    ActivityCounts Counts;
};

inline constexpr int kHoursPerDay = 24;
// The most dates the day table lists. A real log holds a few hundred; a damaged one may name any
// number of dates, and the records of every date past this many are counted in OtherDays.
inline constexpr size_t kMaxActivityDays = 4096;

struct ActivityTables {
    std::vector<DayActivity> Days;  // in date order, at most kMaxActivityDays
    ActivityCounts Undated;         // records before the first day header with a readable date
    ActivityCounts OtherDays;       // records of the dates past kMaxActivityDays
    std::array<ActivityCounts, kHoursPerDay> Hours{};
    ActivityCounts NoHour;  // records closed by a line without a time "H:MM:SS" in columns 3-10

    // The dates of the first and the last day section read; none before a readable header.
    std::optional<CivilDate> FirstDay;
    std::optional<CivilDate> CurrentDay;

    // Where the records of the current section are counted: an index into Days, or one of these.
    static constexpr int kUndated = -1;
    static constexpr int kOtherDays = -2;
    int CurrentSlot = kUndated;
};

// A day header was read: its date starts a new section; a header without a readable date leaves
// the section as it is (it belongs to the section before it).
void EnterDaySection(ActivityTables& tables, std::string_view header);

// The hour of a log line's time stamp (columns 3 to 10, "H:MM:SS", the hour blank-padded or not);
// no value when the line has none.
std::optional<int> HourOfLogLine(std::string_view line);

// A session record or a transfer record was written; `closing_line` is the log line that closed it.
void CountSessionRecord(ActivityTables& tables, std::string_view closing_line,
                        const SessionTally& tally);
void CountTransferRecord(ActivityTables& tables, std::string_view closing_line,
                         const FileTally& file);

// The sum of a set of counts, saturating as the report's sums do.
void AddActivity(ActivityCounts& sum, const ActivityCounts& more);

}  // namespace zebu
