// Report Part V, "SUMMARY": callers by connect speed, bytes, connect hours, costs and
// unsuccessful connect attempts, from the scanner's counts and the totals of Parts I and II.
#pragma once

#include "report/report_facts.h"
#include "report/report_run.h"

namespace zebu {

// The summary's figures.
SummaryFacts SummarizeRun(const ScannerState& scan, const PartOneTotals& part_one,
                          const PartTwoTotals& part_two);

// Gives the summary and its lines to the writers; the report is then complete.
void BuildPartFive(ReportRun& run);

}  // namespace zebu
