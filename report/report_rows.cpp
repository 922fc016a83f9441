#include "report/report_rows.h"

#include <array>
#include <cstring>

#include "console/cp437.h"

namespace zebu {

namespace {

constexpr int kBytesOutColumn = 37;
// A row of Parts I and II that kept its layout: 76 columns, the bar last.
constexpr size_t kRowColumns = 76;

// The box lines of the summary's right column (44 characters from column 33) and the report's
// closing line.
constexpr const char* kBoxRuleHigh = "├──────────────────────────────────────────┤";
constexpr const char* kBoxRulePlain = "+------------------------------------------+";
constexpr const char* kClosingHigh =
    "└───────────────────────────────┴──────────────────────────────────────────┘";
constexpr const char* kClosingPlain =
    ">===============================+==========================================+";

// The left labels from the highest speed down; CallerSpeedCounts runs from 1200 up to 28800,
// then Other.
constexpr std::array<const char*, kSpeedClasses> kSpeedLabels = {
    " BBS Callers at 28800   = ", "                26400   = ", "                24000   = ",
    "                21600   = ", "                19200   = ", "                16800   = ",
    "                14400   = ", "                12000   = ", "                 9600   = ",
    "                 7200   = ", "                 4800   = ", "                 2400   = ",
    "                 1200   = ", "                 Other  = "};

int64_t SpeedCount(const SummaryFacts& summary, int line_index) {
    constexpr int kOther = kSpeedClasses - 1;
    int index = line_index == kOther ? kOther : kOther - 1 - line_index;
    return summary.CallerSpeedCounts[static_cast<size_t>(index)];
}

// The right-hand pieces of a summary line.
struct RightColumn {
    std::string rule;  // the 44-character box rule
    std::string bar;

    std::string Separator() const { return " " + rule; }
    std::string Empty() const { return " " + bar + std::string(42, ' ') + bar; }
    std::string Bytes(const char* label, int64_t value) const {
        std::string text(1, ' ');
        return text += Figure(label, summary_field::kBytes, value);
    }
    std::string Hours(const char* label, float value) const {
        return Figure(label, summary_field::kHours, value);
    }
    template <typename Value>
    std::string Figure(const char* label, const NumberTemplate& pattern, Value value) const {
        std::string text = bar + label;
        pattern.AppendTo(text, value);
        return text + bar;
    }
};

}  // namespace

namespace {

// The blanks between the byte columns: after each byte count, and before a row's minutes.
constexpr std::string_view kAfterBytes = "   ";
constexpr std::string_view kBeforeRowMinutes = "  ";

// Columns 37 to 76 of every row of Parts I and II: bytes out and in, the rate, the minutes ending
// in column 75 (a TOTALS row's have one place more), the bar.
void AppendByteColumns(RowBuilder& r, int64_t out, int64_t in, int64_t rate, float minutes,
                       bool totals, char bar) {
    using namespace byte_columns;
    r.Field(kBytes, out);
    r.Text(kAfterBytes);
    r.Field(kBytes, in);
    r.Text(kAfterBytes);
    r.Field(kRate, rate);
    if (totals) {
        r.Text(' ');
        r.Field(kTotalsMinutes, minutes);
    } else {
        r.Text(kBeforeRowMinutes);
        r.Field(kRowMinutes, minutes);
    }
    r.Text(bar);
}

// Where AppendByteColumns puts each field of a row that kept its layout (from 0), and its width.
struct FieldPlace {
    size_t start;
    size_t width;
};
constexpr FieldPlace kBytesOutPlace{kBytesOutColumn - 1, byte_columns::kBytes.FieldWidth()};
constexpr FieldPlace kBytesInPlace{kBytesOutPlace.start + kBytesOutPlace.width + kAfterBytes.size(),
                                   byte_columns::kBytes.FieldWidth()};
constexpr FieldPlace kRatePlace{kBytesInPlace.start + kBytesInPlace.width + kAfterBytes.size(),
                                byte_columns::kRate.FieldWidth()};
constexpr FieldPlace kMinutesPlace{kRatePlace.start + kRatePlace.width + kBeforeRowMinutes.size(),
                                   byte_columns::kRowMinutes.FieldWidth()};
static_assert(kMinutesPlace.start + kMinutesPlace.width + 1 == kRowColumns);

}  // namespace

std::optional<ByteColumnTexts> ByteColumnsOfRow(const RowText& row) {
    if (row.Overflowed || row.Text.size() != kRowColumns) return std::nullopt;
    // A figure through its template is right-aligned: only blanks come before it.
    auto figure = [&row](FieldPlace place) {
        return TrimLeft(row.Text.substr(place.start, place.width));
    };
    return ByteColumnTexts{figure(kBytesOutPlace), figure(kBytesInPlace), figure(kRatePlace),
                           figure(kMinutesPlace)};
}

bool AppendSessionRow(std::string& row, std::string_view node, const SessionTally& group,
                      const GroupFigures& figures, char bar) {
    using namespace part_one_row;
    RowBuilder r(row);
    r.Text(bar);
    r.Text(node);
    r.Text(' ');
    r.Field(kCallsOut, group.CallsOut);
    r.Text("    ");
    r.Field(kConnects, group.Connects);
    r.Text("    ");
    r.Field(kCallsIn, group.CallsIn);
    r.Text(' ');
    AppendByteColumns(r, group.MessageBytesOut, group.MessageBytesIn, figures.Cps, figures.Minutes,
                      false, bar);
    return r.Overflowed();
}

std::string SessionRow(std::string_view node, const SessionTally& group,
                       const GroupFigures& figures, char bar) {
    std::string row;
    AppendSessionRow(row, node, group, figures, bar);
    return row;
}

bool AppendPartOneTotalsRow(std::string& row, const PartOneTotals& totals, char bar) {
    using namespace part_one_totals;
    RowBuilder r(row);
    r.Text(bar);
    r.Text(" TOTALS        ");
    r.Field(kCallsOut, totals.CallsOut);
    r.Text("    ");
    r.Field(kConnects, totals.Connects);
    r.Text("    ");
    r.Field(kCallsIn, totals.CallsIn);
    r.Text(' ');
    AppendByteColumns(r, totals.BytesOut, totals.BytesIn, totals.AverageCps, totals.Minutes, true,
                      bar);
    return r.Overflowed();
}

std::string PartOneTotalsRow(const PartOneTotals& totals, char bar) {
    std::string row;
    AppendPartOneTotalsRow(row, totals, bar);
    return row;
}

namespace {

// A transfer row built in place, at once: Part II has a row for every transfer. It takes the
// common row only, whose texts have their field widths and whose figures fit their templates;
// Put() gives false for any other, which the caller then lays out piece by piece.
class TransferRowInPlace {
  public:
    bool Put(const TransferRecord& record, float minutes, char bar) {
        using namespace byte_columns;
        if (record.NodeId.size() != kNodeIdWidth || record.FileNameField.size() != kFileNameWidth) {
            return false;
        }
        Text(bar);
        Text(record.NodeId);
        Text("    ");
        Text(record.FileNameField);
        Text("    ");
        return Field(kBytes, record.Tally.FileBytesOut) && Text(kAfterBytes) &&
               Field(kBytes, record.Tally.FileBytesIn) && Text(kAfterBytes) &&
               Field(kRate, record.Tally.FileRate) && Text(kBeforeRowMinutes) &&
               Field(kRowMinutes, minutes) && Text(bar);
    }
    std::string_view Row() const { return {text_, static_cast<size_t>(end_ - text_)}; }

  private:
    bool Text(std::string_view text) {
        std::memcpy(end_, text.data(), text.size());
        end_ += text.size();
        return true;
    }
    bool Text(char c) {
        *end_++ = c;
        return true;
    }
    // The field with the blanks that pad it, as AppendTo writes it.
    template <typename Value>
    bool Field(const NumberTemplate& pattern, Value value) {
        char* const end = pattern.WritePadded(end_, value);
        if (end == nullptr) return false;
        end_ = end;
        return true;
    }

    static constexpr size_t kFieldRoom = 32;  // the field of any byte column
    static_assert(byte_columns::kBytes.CompactRoom() <= kFieldRoom);
    // The bars, the two texts with the blanks after them and the four figures with theirs.
    char text_[2 + kNodeIdWidth + kFileNameWidth + 8 + 4 * kFieldRoom + 10];
    char* end_ = text_;
};

}  // namespace

bool AppendTransferRow(std::string& row, const TransferRecord& record, float minutes, char bar) {
    TransferRowInPlace in_place;
    if (in_place.Put(record, minutes, bar)) {
        row += in_place.Row();
        return false;
    }
    RowBuilder r(row);
    r.Text(bar);
    r.Text(record.NodeId);
    r.Text("    ");
    r.Text(record.FileNameField);
    r.Text("    ");
    AppendByteColumns(r, record.Tally.FileBytesOut, record.Tally.FileBytesIn, record.Tally.FileRate,
                      minutes, false, bar);
    return r.Overflowed();
}

std::string TransferRow(const TransferRecord& record, float minutes, char bar) {
    std::string row;
    AppendTransferRow(row, record, minutes, bar);
    return row;
}

bool AppendPartTwoTotalsRow(std::string& row, const PartTwoTotals& totals, char bar) {
    const size_t start = row.size();
    RowBuilder r(row);
    r.Text(bar);
    r.Text(" TOTALS" + std::string(16, ' '));
    r.Text(FreeFormat(totals.Records));
    // The byte columns start at column 37; a count too long for its place only pushes them on.
    int column = 1 + static_cast<int>(row.size() - start);
    if (column < kBytesOutColumn) r.Text(std::string(kBytesOutColumn - column, ' '));
    AppendByteColumns(r, totals.BytesOut, totals.BytesIn, totals.AverageCps, totals.Minutes, true,
                      bar);
    return r.Overflowed() || column > kBytesOutColumn;
}

std::string PartTwoTotalsRow(const PartTwoTotals& totals, char bar) {
    std::string row;
    AppendPartTwoTotalsRow(row, totals, bar);
    return row;
}

std::vector<std::string> SummaryLines(const SummaryFacts& summary, BoxStyle style, char bar,
                                      bool* overflowed) {
    const bool high = style == BoxStyle::HighAscii;
    const std::string bar_text(1, bar);
    RightColumn right{high ? Utf8ToCp437(kBoxRuleHigh) : kBoxRulePlain, bar_text};

    auto left_count = [&](const char* label, int64_t count) {
        std::string text = bar_text + label;
        summary_field::kCallers.AppendTo(text, count);
        return text;
    };
    const std::string left_blank = bar_text + std::string(31, ' ');

    std::vector<std::string> lines;
    for (int i = 0; i < kSpeedClasses; ++i) {
        std::string line = left_count(kSpeedLabels[static_cast<size_t>(i)], SpeedCount(summary, i));
        switch (i + 1) {
            case 6:
                line += right.Bytes(" Message Bytes Transferred    =", summary.MessageBytes);
                break;
            case 7:
                line += right.Bytes(" File Bytes Transferred       =", summary.FileBytes);
                break;
            case 9:
                line += right.Bytes(" TOTAL Bytes Transferred      =", summary.TotalBytes);
                break;
            case 4:
            case 5:
            case 8:
            case 10:
                line += right.Empty();
                break;
            default:
                line += right.Separator();
        }
        lines.push_back(line);
    }
    lines.push_back(left_blank +
                    right.Hours(" Message Connect Time         =      ", summary.MessageHours));
    lines.push_back(left_count(" TOTAL BBS Callers      = ", summary.TotalCallers) + " " +
                    right.Hours(" File Transfer Connect Time   =      ", summary.FileHours));
    lines.push_back(left_blank +
                    right.Hours(" TOTAL Connect Time (Hours)   =      ", summary.TotalHours));
    lines.push_back(left_count(" Rejected BBS Calls     = ", summary.RejectedCallers) + " " +
                    right.Figure(" TOTAL Network Session Costs  =   ", summary_field::kCost,
                                 summary.TotalSessionCost));
    lines.push_back(left_blank + right.rule);
    lines.push_back(left_blank +
                    right.Figure(" Unsuccessful Connect Attempts=      ", summary_field::kAttempts,
                                 summary.UnsuccessfulAttempts));
    lines.push_back(high ? Utf8ToCp437(kClosingHigh) : kClosingPlain);
    if (overflowed != nullptr) {
        // Labels, bars and rules hold no "%": any is a figure's.
        *overflowed = false;
        for (const std::string& line : lines) *overflowed = *overflowed || HoldsOverflow(line);
    }
    return lines;
}

}  // namespace zebu
