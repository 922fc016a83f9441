// Report Part I, "Message Transfers & Calls": one row per node from the sorted session copy and
// the TOTALS row, as facts for the report's writers (the text report, and with -D the data file
// ZEBURpt.Dat).
#pragma once

#include "report/report_facts.h"
#include "report/report_run.h"
#include "scan/scanner_state.h"

namespace zebu {

GroupFigures DeriveGroupFigures(const SessionTally& group);

// Adds a written group to the totals; FinishPartOneTotals works out the average CPS and the
// total minutes from them.
void AddToPartOneTotals(PartOneTotals& totals, const SessionTally& group, int64_t seconds);
void FinishPartOneTotals(PartOneTotals& totals);

// Gives Part I to the writers: its node rows and TOTALS row, or that it has no records; then
// takes the spinner step of the Part II heading. The records are read from the sorted copy while
// the system's sort may still be writing it; false when that sort then failed, and what was given
// is not the part (see BuildReportParts).
bool BuildPartOne(ReportRun& run);

}  // namespace zebu
