// Report Part I, "Message Transfers & Calls": one row per node from the sorted session copy,
// the TOTALS row, and with -D the data file ZEBURpt.Dat.
#pragma once

#include <string>

#include "report/report_run.h"
#include "scan/scanner_state.h"

namespace zebu {

// What a node group's row shows besides its counters.
struct GroupFigures {
    int64_t Bytes = 0;     // bytes out + bytes in
    int64_t Seconds = 0;   // seconds out + seconds in
    int64_t Cps = 0;       // bytes / seconds, remainder dropped, when both are above 0
    float Minutes = 0.0f;  // seconds / 60, under the same condition
};
GroupFigures DeriveGroupFigures(const SessionTally& group);

// The 76-column row of a node group, and its line in the data file.
std::string SessionRow(const std::string& node, const SessionTally& group,
                       const GroupFigures& figures, char bar);
std::string DataFileRecord(const std::string& node, const SessionTally& group,
                           const GroupFigures& figures);

// Adds a written group to the totals; FinishPartOneTotals works out the average CPS and the
// total minutes from them.
void AddToPartOneTotals(PartOneTotals& totals, const SessionTally& group, int64_t seconds);
void FinishPartOneTotals(PartOneTotals& totals);
std::string PartOneTotalsRow(const PartOneTotals& totals, char bar);

// Writes Part I after its heading (written by the title block), its closing line, one empty
// line and the Part II heading.
void BuildPartOne(ReportRun& run);

}  // namespace zebu
