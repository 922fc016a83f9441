// The settings of one analysis run, filled from the command tail and read by every later stage.
#pragma once

#include <array>
#include <string>

namespace zebu {

// The report's line style: code page 437 box drawing, or plain ASCII (-NHA).
enum class BoxStyle { HighAscii, Plain };

inline constexpr int kListEntries = 10;
using FragmentList = std::array<std::string, kListEntries>;  // entries 1 to 10 at [0] to [9]

struct RunSettings {
    std::string CommandTail;  // the arguments joined by blanks, letters a-z upper-cased
    std::string TypedTail;    // the same, as typed (LOG= is cut from it)
    std::string LogName = "FD.LOG";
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
};

}  // namespace zebu
