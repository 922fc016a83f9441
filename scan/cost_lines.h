// Session cost lines, written as finished report rows to the cost work file, and the run-wide
// counts of human callers by connect speed and of rejected human callers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "scan/scanner_state.h"
#include "scan/work_files.h"
#include "settings/run_settings.h"
#include "text/format.h"
#include "text/line_reader.h"
#include "text/text_file.h"

namespace zebu {

// The caller speeds that have a counter of their own; every other speed counts as Other.
inline constexpr int64_t kCallerSpeeds[kSpeedClasses - 1] = {
    1200, 2400, 4800, 7200, 9600, 12000, 14400, 16800, 19200, 21600, 24000, 26400, 28800};

// The values of one cost row.
struct CostValues {
    std::string Node;  // 15 characters
    std::string Date;
    std::string Time;
    int64_t Hours = 0;
    int64_t Minutes = 0;
    int64_t Seconds = 0;
    float Cost = 0.0f;
    bool KeptLayout = true;  // the row's figures fitted their templates and its texts their places
};

// Handles a line that contains "$" and, from column 13, "To". Gives true when the line is done,
// false when it is not a cost line after all and the scanner's tests go on with it.
bool HandleCostLine(ScannerState& state, const RunSettings& settings, WorkFiles& files,
                    std::string_view line);

// The digit templates of a cost row's figures. The page shows them through the same ones.
namespace cost_row {
inline constexpr NumberTemplate kHours("##");
inline constexpr NumberTemplate kMinutes("####");
inline constexpr NumberTemplate kSeconds("##");
inline constexpr NumberTemplate kCost("$####.##");
}  // namespace cost_row

// Appends one cost row in the report's layout: bar, node, date from column 17, time at 28, hours
// "##" at 43, minutes "####" at 49, seconds "##" at 57, cost "$####.##" at 66, bar at 76. Gives
// false when the row did not keep that layout: a figure too wide for its template, or a text
// that pushed the next field onto a line of its own.
bool WriteCostRow(TextWriter& out, char bar, std::string_view node, std::string_view date,
                  std::string_view time, int64_t hours, int64_t minutes, int64_t seconds,
                  float cost);

// The first line of a cost row begins with the bar; a line the layout broke off begins with the
// blanks that bring it to its column.
bool StartsCostRow(std::string_view line, char bar);

// One line of the cost values file per cost row: the figures, then the texts with their lengths.
void WriteCostValues(TextWriter& out, const CostValues& values);
// Reads the next row's values from the file read under the text line rules; a line not written
// so fails with "Input past end of file".
void ReadCostValues(LineReader& in, CostValues& values);

// An "Incoming call at" line after a CONNECT: the speed from column 30 is counted.
void CountCallerSpeed(ScannerState& state, std::string_view line);

void CountRejectedCaller(ScannerState& state);

}  // namespace zebu
