// Report Part V, "SUMMARY": callers by connect speed on the left, bytes, connect hours, costs
// and unsuccessful connect attempts in a box on the right, and the report's closing line.
#pragma once

#include <string>
#include <vector>

#include "report/report_run.h"

namespace zebu {

// The twenty summary lines after the Part V heading and the closing line, from the scanner's
// counts and the totals of Parts I and II.
std::vector<std::string> SummaryLines(const ScannerState& scan, const PartOneTotals& part_one,
                                      const PartTwoTotals& part_two, BoxStyle style, char bar);

// Writes the Part V heading and SummaryLines; the report is then complete.
void BuildPartFive(ReportRun& run);

}  // namespace zebu
