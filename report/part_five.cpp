#include "report/part_five.h"

#include <array>
#include <limits>

#include "console/cp437.h"
#include "report/frames.h"
#include "text/format.h"

namespace zebu {

namespace {

// The box lines of the right column (44 characters from column 33).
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

int64_t SpeedCount(const ScannerState& scan, int line_index) {
    constexpr int kOther = kSpeedClasses - 1;
    int index = line_index == kOther ? kOther : kOther - 1 - line_index;
    return scan.CallerSpeedCounts[static_cast<size_t>(index)];
}

int64_t SaturatingSubtract(int64_t a, int64_t b) {
    if (b == std::numeric_limits<int64_t>::min())
        return a >= 0 ? std::numeric_limits<int64_t>::max() : a - b;
    return SaturatingAdd(a, -b);
}

float HoursOf(float minutes) {
    return minutes > 0.0f ? minutes / 60.0f : 0.0f;
}

// The right-hand pieces of a summary line.
struct RightColumn {
    std::string rule;  // the 44-character box rule
    std::string bar;

    std::string Separator() const { return " " + rule; }
    std::string Empty() const { return " " + bar + std::string(42, ' ') + bar; }
    std::string Bytes(const char* label, int64_t value) const {
        return " " + bar + label + FormatWithTemplate("###,###,###", value) + bar;
    }
    std::string Hours(const char* label, float value) const {
        return bar + label + FormatWithTemplate("###.#", value) + bar;
    }
};

}  // namespace

std::vector<std::string> SummaryLines(const ScannerState& scan, const PartOneTotals& part_one,
                                      const PartTwoTotals& part_two, BoxStyle style, char bar) {
    const bool high = style == BoxStyle::HighAscii;
    const std::string bar_text(1, bar);
    RightColumn right{high ? Utf8ToCp437(kBoxRuleHigh) : kBoxRulePlain, bar_text};

    int64_t message_bytes = SaturatingAdd(part_one.BytesIn, part_one.BytesOut);
    int64_t file_bytes = SaturatingAdd(part_two.BytesIn, part_two.BytesOut);
    float message_hours = HoursOf(part_one.Minutes);
    float file_hours = HoursOf(part_two.Minutes);
    int64_t total_callers = 0;
    for (int64_t count : scan.CallerSpeedCounts)
        total_callers = SaturatingAdd(total_callers, count);
    int64_t attempts =
        SaturatingSubtract(SaturatingAdd(part_one.CallsIn, part_one.CallsOut), part_one.Connects);

    auto left_count = [&](const char* label, int64_t count) {
        return bar_text + label + FormatWithTemplate("####", count);
    };
    const std::string left_blank = bar_text + std::string(31, ' ');

    std::vector<std::string> lines;
    for (int i = 0; i < kSpeedClasses; ++i) {
        std::string line = left_count(kSpeedLabels[static_cast<size_t>(i)], SpeedCount(scan, i));
        switch (i + 1) {
            case 6:
                line += right.Bytes(" Message Bytes Transferred    =", message_bytes);
                break;
            case 7:
                line += right.Bytes(" File Bytes Transferred       =", file_bytes);
                break;
            case 9:
                line += right.Bytes(" TOTAL Bytes Transferred      =",
                                    SaturatingAdd(message_bytes, file_bytes));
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
                    right.Hours(" Message Connect Time         =      ", message_hours));
    lines.push_back(left_count(" TOTAL BBS Callers      = ", total_callers) + " " +
                    right.Hours(" File Transfer Connect Time   =      ", file_hours));
    lines.push_back(left_blank + right.Hours(" TOTAL Connect Time (Hours)   =      ",
                                             message_hours + file_hours));
    lines.push_back(left_count(" Rejected BBS Calls     = ", scan.RejectedCallers) + " " +
                    bar_text + " TOTAL Network Session Costs  =   " +
                    FormatWithTemplate("$####.##", scan.TotalSessionCost) + bar_text);
    lines.push_back(left_blank + right.rule);
    lines.push_back(left_blank + bar_text + " Unsuccessful Connect Attempts=      " +
                    FormatWithTemplate("#####", attempts) + bar_text);
    lines.push_back(high ? Utf8ToCp437(kClosingHigh) : kClosingPlain);
    return lines;
}

void BuildPartFive(ReportRun& run) {
    WriteFrame(frame::kPartFiveHeading, run.report, run.settings.Style);
    for (const std::string& line : SummaryLines(run.scan, run.part_one, run.part_two,
                                                run.settings.Style, run.settings.BarText)) {
        run.report.WriteLine(line);
    }
}

}  // namespace zebu
