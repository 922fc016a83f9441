// Session cost lines, written as finished report rows to the cost work file, and the run-wide
// counts of human callers by connect speed and of rejected human callers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/run_settings.h"
#include "scan/scanner_state.h"
#include "scan/work_files.h"
#include "text/text_file.h"

namespace zebu {

// The caller speeds that have a counter of their own; every other speed counts as Other.
inline constexpr int64_t kCallerSpeeds[kSpeedClasses - 1] = {
    1200, 2400, 4800, 7200, 9600, 12000, 14400, 16800, 19200, 21600, 24000, 26400, 28800};

// Handles a line that contains "$" and, from column 13, "To". Gives true when the line is done,
// false when it is not a cost line after all and the scanner's tests go on with it.
bool HandleCostLine(ScannerState& state, const RunSettings& settings, WorkFiles& files,
                    std::string_view line);

// Appends one cost row in the report's layout: bar, node, date from column 17, time at 28, hours
// "##" at 43, minutes "####" at 49, seconds "##" at 57, cost "$####.##" at 66, bar at 76.
void WriteCostRow(TextWriter& out, char bar, std::string_view node, std::string_view date,
                  std::string_view time, int64_t hours, int64_t minutes, int64_t seconds,
                  float cost);

// An "Incoming call at" line after a CONNECT: the speed from column 30 is counted.
void CountCallerSpeed(ScannerState& state, std::string_view line);

void CountRejectedCaller(ScannerState& state);

}  // namespace zebu
