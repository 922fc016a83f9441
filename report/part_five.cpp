#include "report/part_five.h"

#include <limits>

#include "report/report_rows.h"
#include "text/format.h"

namespace zebu {

namespace {

int64_t SaturatingSubtract(int64_t a, int64_t b) {
    // Negating the minimum would overflow, so it is handled apart: a - min fits for any negative
    // a, e.g. -1 gives the maximum.
    if (b == std::numeric_limits<int64_t>::min())
        return a >= 0 ? std::numeric_limits<int64_t>::max() : a - b;
    return SaturatingAdd(a, -b);
}

float HoursOf(float minutes) {
    // Zero or negative minutes give 0 hours; 72 minutes give 1.2.
    return minutes > 0.0f ? minutes / 60.0f : 0.0f;
}

}  // namespace

SummaryFacts SummarizeRun(const ScannerState& scan, const PartOneTotals& part_one,
                          const PartTwoTotals& part_two) {
    SummaryFacts s;
    s.CallerSpeedCounts = scan.CallerSpeedCounts;
    // Every bucket is summed, the Other one included; the example's fourteen counts give 35.
    for (int64_t count : scan.CallerSpeedCounts)
        s.TotalCallers = SaturatingAdd(s.TotalCallers, count);
    s.RejectedCallers = scan.RejectedCallers;
    s.MessageBytes = SaturatingAdd(part_one.BytesIn, part_one.BytesOut);
    s.FileBytes = SaturatingAdd(part_two.BytesIn, part_two.BytesOut);
    s.TotalBytes = SaturatingAdd(s.MessageBytes, s.FileBytes);
    s.MessageHours = HoursOf(part_one.Minutes);
    s.FileHours = HoursOf(part_two.Minutes);
    s.TotalHours = s.MessageHours + s.FileHours;
    s.TotalSessionCost = scan.TotalSessionCost;
    s.UnsuccessfulAttempts =
        SaturatingSubtract(SaturatingAdd(part_one.CallsIn, part_one.CallsOut), part_one.Connects);
    return s;
}

void BuildPartFive(ReportRun& run) {
    SummaryFacts summary = SummarizeRun(run.scan, run.part_one, run.part_two);
    bool overflowed = false;
    std::vector<std::string> lines =
        SummaryLines(summary, run.settings.Style, run.settings.BarText, &overflowed);
    run.facts.Summary(summary, {lines, overflowed});
}

}  // namespace zebu
