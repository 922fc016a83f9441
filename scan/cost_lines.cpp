#include "scan/cost_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "scan/log_fields.h"
#include "text/format.h"

namespace zebu {

namespace {

constexpr int64_t kLargestCost = 30000;  // hundredths; a larger figure is dropped

// Elements 2, 3 and 4 of the log date split at blanks: day, month and year.
std::string CostRowDate(ScannerState& state) {
    SplitIntoPieces(state.LogDate, " ", state.TextPieces);
    return state.TextPieces[1] + ' ' + state.TextPieces[2] + ' ' + state.TextPieces[3];
}

}  // namespace

// An integer through the template "##" or "####" (`width` digit positions): the digits, and the
// sign, right-aligned when they fit, as the template writes them; otherwise the template's own
// overflow text.
std::string WholeNumberText(int64_t value, size_t width) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    auto length = static_cast<size_t>(end - digits);
    if (length > width) return FormatWithTemplate(std::string(width, '#'), value);
    std::string field(width - length, ' ');
    field.append(digits, length);
    return field;
}

// "$####.##" of a cost. Costs read from the log are hundredths divided by 100; for those the text
// is built from the hundredths directly, which gives the template's text (rounding the stored
// value to two places gives back the hundredths) without its general exact-decimal rounding.
std::string CostText(float cost) {
    constexpr int64_t kLargestFastCents = 99999;  // -999.99 to 999.99
    double scaled = static_cast<double>(cost) * 100.0;
    if (!(scaled > -kLargestFastCents - 1 && scaled < kLargestFastCents + 1)) {
        return FormatWithTemplate("$####.##", cost);
    }
    auto cents = static_cast<int64_t>(std::llround(scaled));
    if (static_cast<float>(cents) / 100.0f != cost) return FormatWithTemplate("$####.##", cost);
    int64_t magnitude = cents < 0 ? -cents : cents;
    std::string text = cents < 0 ? "-" : "";
    text += std::to_string(magnitude / 100);
    text += '.';
    text += static_cast<char>('0' + magnitude % 100 / 10);
    text += static_cast<char>('0' + magnitude % 10);
    std::string field = "$";
    field.append(text.size() < 7 ? 7 - text.size() : 0, ' ');
    field.append(text);
    return field;
}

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
    float cost = static_cast<float>(figure) / 100.0f;

    WriteCostRow(files.Cost, settings.BarText, state.NodeId, date, time, 0, minutes, seconds, cost);
    state.TotalSessionCost += cost;
    ResetSession(state);
    return true;
}

namespace {

// A report line laid out in memory under the output channel's column rules (a byte from 0x20 up
// advances the column, CR sets it back to 1, other control bytes leave it; a tab to an earlier
// column ends the line first), then written at once.
class RowLayout {
  public:
    explicit RowLayout(int column) : column_(column) { text_.reserve(96); }
    void Text(std::string_view text) {
        for (char c : text) Byte(c);
    }
    // A text from the log: the bytes that would end the line or the file become blanks.
    void LogText(std::string_view text) {
        for (char c : text) Byte(c == '\0' || c == '\n' || c == '\r' || c == '\x1A' ? ' ' : c);
    }
    void TabTo(int column) {
        if (column < 1) column = 1;
        if (column_ > column) EndLine();
        text_.append(static_cast<size_t>(column - column_), ' ');
        column_ = column;
    }
    void EndLine() {
        text_ += "\r\n";
        column_ = 1;
    }
    const std::string& Row() const { return text_; }

  private:
    void Byte(char c) {
        text_ += c;
        if (static_cast<unsigned char>(c) >= 0x20) {
            ++column_;
        } else if (c == '\r') {
            column_ = 1;
        }
    }
    std::string text_;
    int column_;
};

}  // namespace

void WriteCostRow(TextWriter& out, char bar, std::string_view node, std::string_view date,
                  std::string_view time, int64_t hours, int64_t minutes, int64_t seconds,
                  float cost) {
    RowLayout row(out.Column());
    row.Text(std::string_view(&bar, 1));
    row.Text(node);
    row.LogText(date);
    row.TabTo(28);
    row.LogText(time);
    row.TabTo(43);
    row.Text(WholeNumberText(hours, 2));
    row.TabTo(49);
    row.Text(WholeNumberText(minutes, 4));
    row.TabTo(57);
    row.Text(WholeNumberText(seconds, 2));
    row.TabTo(66);
    row.Text(CostText(cost));
    row.TabTo(76);
    row.Text(std::string_view(&bar, 1));
    row.EndLine();
    out.Write(row.Row());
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
