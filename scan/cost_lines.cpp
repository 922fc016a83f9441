#include "scan/cost_lines.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "scan/log_fields.h"
#include "text/failure.h"
#include "text/format.h"

namespace zebu {

namespace {

constexpr int64_t kLargestCost = 30000;  // hundredths; a larger figure is dropped
constexpr int64_t kHundredthsPerUnit = 100;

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

    bool kept_layout = WriteCostRow(files.Cost, settings.BarText, state.NodeId, date, time, 0,
                                    minutes, seconds, cost);
    if (files.CostValues.IsOpen()) {
        WriteCostValues(files.CostValues, {state.NodeId, date, std::string(time), 0, minutes,
                                           seconds, cost, kept_layout});
    }
    state.TotalSessionCost += cost;
    ResetSession(state);
    return true;
}

namespace {

// The bytes of a text from the log that would end the line or the file it is written into.
bool EndsLineOrFile(char c) {
    return c == '\0' || c == '\n' || c == '\r' || c == '\x1A';
}

// A text from the log in a cost row: the bytes that would end the line or the file become blanks.
std::string CleanLogText(std::string_view text) {
    std::string clean(text);
    std::replace_if(clean.begin(), clean.end(), EndsLineOrFile, ' ');
    return clean;
}

}  // namespace

bool WriteCostRow(TextWriter& out, char bar, std::string_view node, std::string_view date,
                  std::string_view time, int64_t hours, int64_t minutes, int64_t seconds,
                  float cost) {
    const std::string_view bar_text(&bar, 1);
    bool kept_layout = true;
    auto tab_to = [&](int column) {
        if (out.Column() > column) kept_layout = false;
        out.TabToColumn(column);
    };
    std::string field;
    auto write_field = [&](const NumberTemplate& pattern, auto value) {
        field.clear();
        pattern.AppendTo(field, value);
        if (IsOverflowField(field)) kept_layout = false;
        out.Write(field);
    };
    out.Write(bar_text);
    out.Write(node);
    out.Write(CleanLogText(date));
    tab_to(28);
    out.Write(CleanLogText(time));
    tab_to(43);
    write_field(cost_row::kHours, hours);
    tab_to(49);
    write_field(cost_row::kMinutes, minutes);
    tab_to(57);
    write_field(cost_row::kSeconds, seconds);
    tab_to(66);
    write_field(cost_row::kCost, cost);
    tab_to(76);
    out.Write(bar_text);
    out.EndLine();
    return kept_layout;
}

bool StartsCostRow(std::string_view line, char bar) {
    return !line.empty() && line.front() == bar;
}

namespace {

// A text from the log as CleanLogText gives it, written without a copy where it needs no cleaning
// (nearly always).
void WriteCleanLogText(TextWriter& out, std::string_view text) {
    if (std::none_of(text.begin(), text.end(), EndsLineOrFile)) {
        out.WriteBlock(text);
    } else {
        out.WriteBlock(CleanLogText(text));
    }
}

}  // namespace

// Written on the scan's busiest thread for every cost row of a run that writes the page or the
// data: the line is put together in place and handed over in a few pieces.
void WriteCostValues(TextWriter& out, const CostValues& values) {
    constexpr size_t kFigureRoom = 32;  // a whole number or a single, and the blank after it
    char figures[8 * kFigureRoom];
    char* at = figures;
    auto number = [&](auto value) {
        at = std::to_chars(at, at + kFigureRoom - 1, value).ptr;
        *at++ = ' ';
    };
    number(values.KeptLayout ? 1 : 0);
    number(values.Hours);
    number(values.Minutes);
    number(values.Seconds);
    number(values.Cost);
    number(values.Node.size());
    number(values.Date.size());  // cleaning keeps a text's size
    number(values.Time.size());
    out.WriteBlock(std::string_view(figures, static_cast<size_t>(at - figures)));
    out.WriteBlock(values.Node);
    WriteCleanLogText(out, values.Date);
    WriteCleanLogText(out, values.Time);
    out.EndLine();
}

namespace {

// Takes the number before the next blank off `rest`.
template <typename Number>
bool TakeNumber(std::string_view& rest, Number& number) {
    const char* end = rest.data() + rest.size();
    auto [stop, error] = std::from_chars(rest.data(), end, number);
    if (error != std::errc() || stop == end || *stop != ' ') return false;
    rest.remove_prefix(static_cast<size_t>(stop - rest.data()) + 1);
    return true;
}

bool TakeText(std::string_view& rest, size_t length, std::string& text) {
    if (rest.size() < length) return false;
    text.assign(rest.substr(0, length));
    rest.remove_prefix(length);
    return true;
}

}  // namespace

void ReadCostValues(LineReader& in, CostValues& values) {
    std::string_view rest;
    if (!in.ReadLine(rest)) throw Failure(failure::kInputPastEnd, kCostValuesWorkFile);
    int kept_layout = 0;
    size_t node_length = 0, date_length = 0, time_length = 0;
    bool read = TakeNumber(rest, kept_layout) && TakeNumber(rest, values.Hours) &&
                TakeNumber(rest, values.Minutes) && TakeNumber(rest, values.Seconds) &&
                TakeNumber(rest, values.Cost) && TakeNumber(rest, node_length) &&
                TakeNumber(rest, date_length) && TakeNumber(rest, time_length) &&
                TakeText(rest, node_length, values.Node) &&
                TakeText(rest, date_length, values.Date) &&
                TakeText(rest, time_length, values.Time) && rest.empty();
    if (!read) throw Failure(failure::kInputPastEnd, kCostValuesWorkFile);
    values.KeptLayout = kept_layout != 0;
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
