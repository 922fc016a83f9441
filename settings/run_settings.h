// The settings of one analysis run, filled from the command tail and read by every later stage.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "settings/civil_date.h"

namespace zebu {

// The report's line style: code page 437 box drawing, or plain ASCII (-NHA).
enum class BoxStyle { HighAscii, Plain };

inline constexpr int kListEntries = 10;
using FragmentList = std::array<std::string, kListEntries>;  // entries 1 to 10 at [0] to [9]

struct RunSettings {
    std::string CommandTail;  // the arguments joined by blanks, letters a-z upper-cased
    std::string TypedTail;    // the same, as typed (LOG= is cut from it)
    // Every log, as typed, in the order given ("-" is standard input); never empty.
    std::vector<std::string> LogNames{"FD.LOG"};
    bool MakeDataFile = false;
    bool ListReport = false;
    BoxStyle Style = BoxStyle::HighAscii;
    char BarText = '\xB3';
    bool DeleteWorkFiles = true;
    FragmentList ExclusionList{};
    int ExclusionCount = 0;
    FragmentList SuppressList{};
    int SuppressCount = 0;
    std::string PeriodStart;

    // The chosen period (FROM= and TO=, both ends included); no value means an open end.
    std::optional<CivilDate> PeriodFrom;
    std::optional<CivilDate> PeriodTo;
    bool HasPeriod() const { return PeriodFrom.has_value() || PeriodTo.has_value(); }

    // The web page (HTML=) and the data for scripts (JSON=); empty when not asked for.
    std::string HtmlPath;
    std::string JsonPath;
    // A run that writes either keeps what only they show: the activity per day and per hour,
    // and the values of each cost row.
    bool WritesPageOrData() const { return !HtmlPath.empty() || !JsonPath.empty(); }
};

// The logs as the title block and the messages name them: the first log's name as typed, and
// with further logs one blank, "+" and their number ("FD1.LOG +2").
inline std::string LogTitle(const RunSettings& settings) {
    std::string title = settings.LogNames.front();
    if (settings.LogNames.size() > 1) title += " +" + std::to_string(settings.LogNames.size() - 1);
    return title;
}

}  // namespace zebu
