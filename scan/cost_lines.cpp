#include "scan/cost_lines.h"

#include <algorithm>
#include <string>

#include "scan/log_fields.h"
#include "text/format.h"

namespace zebu {

namespace {

constexpr int64_t kLargestCost = 30000;  // hundredths; a larger figure is dropped
constexpr int64_t kHundredthsPerUnit = 100;
constexpr NumberTemplate kTwoDigits("##");
constexpr NumberTemplate kFourDigits("####");
constexpr NumberTemplate kCost("$####.##");

// Elements 2, 3 and 4 of the log date split at blanks: day, month and year.
std::string CostRowDate(ScannerState& state) {
    SplitIntoPieces(state.LogDate, " ", state.TextPieces);
    return state.TextPieces[1] + ' ' + state.TextPieces[2] + ' ' + state.TextPieces[3];
}

}  // namespace

bool HandleCostLine(ScannerState& state, const RunSettings& settings, WorkFiles& files,
                    std::string_view line) {
    size_t last_blank = line.rfind(' ');
    if (last_blank == std::string_view::npos) return false;
    int64_t figure = NumberValue(line.substr(last_blank));
    if (figure == 0) return false;
    if (figure > kLargestCost) return true;

    std::string_view time = TrimRight(Columns(line, 3, 12));
    std::string_view rest = line.size() >= 15 ? line.substr(14) : std::string_view{};
    size_t first_comma = rest.find(',');
    if (first_comma == std::string_view::npos) return false;

    StoreNodeId(state, TrimLeft(rest.substr(0, first_comma)));
    if (IsExcludedNode(state, settings)) return true;
    state.CostRowsWritten = true;

    std::string_view duration = rest.substr(first_comma + 1);
    size_t next_comma = duration.find(',');
    if (next_comma != std::string_view::npos) duration = TrimLeft(duration.substr(0, next_comma));

    std::string date = CostRowDate(state);
    SplitIntoPieces(duration, ":", state.TextPieces);
    int64_t minutes = NumberValue(state.TextPieces[0]);
    int64_t seconds = NumberValue(state.TextPieces[1]);
    float cost = SingleQuotient(figure, kHundredthsPerUnit);

    WriteCostRow(files.Cost, settings.BarText, state.NodeId, date, time, 0, minutes, seconds, cost);
    state.TotalSessionCost += cost;
    ResetSession(state);
    return true;
}

namespace {

// A text from the log in a cost row: the bytes that would end the line or the file become blanks.
std::string CleanLogText(std::string_view text) {
    std::string clean(text);
    for (char& c : clean) {
        if (c == '\0' || c == '\n' || c == '\r' || c == '\x1A') c = ' ';
    }
    return clean;
}

}  // namespace

void WriteCostRow(TextWriter& out, char bar, std::string_view node, std::string_view date,
                  std::string_view time, int64_t hours, int64_t minutes, int64_t seconds,
                  float cost) {
    const std::string_view bar_text(&bar, 1);
    std::string field;
    auto write_field = [&](const NumberTemplate& pattern, auto value) {
        field.clear();
        pattern.AppendTo(field, value);
        out.Write(field);
    };
    out.Write(bar_text);
    out.Write(node);
    out.Write(CleanLogText(date));
    out.TabToColumn(28);
    out.Write(CleanLogText(time));
    out.TabToColumn(43);
    write_field(kTwoDigits, hours);
    out.TabToColumn(49);
    write_field(kFourDigits, minutes);
    out.TabToColumn(57);
    write_field(kTwoDigits, seconds);
    out.TabToColumn(66);
    write_field(kCost, cost);
    out.TabToColumn(76);
    out.Write(bar_text);
    out.EndLine();
}

void CountCallerSpeed(ScannerState& state, std::string_view line) {
    int64_t speed = NumberValue(line.size() >= 30 ? line.substr(29) : std::string_view{});
    const int64_t* found = std::find(std::begin(kCallerSpeeds), std::end(kCallerSpeeds), speed);
    size_t index = static_cast<size_t>(found - std::begin(kCallerSpeeds));  // Other when not found
    state.CallerSpeedCounts[index] = SaturatingAdd(state.CallerSpeedCounts[index], 1);
}

void CountRejectedCaller(ScannerState& state) {
    state.RejectedCallers = SaturatingAdd(state.RejectedCallers, 1);
}

}  // namespace zebu
