// Report Part II, "Network File Transfers": one row per file transfer from the sorted transfer
// copy, the sums of each node's transfers, then the TOTALS row, as facts for the report's writers.
#pragma once

#include "report/report_facts.h"
#include "report/report_run.h"
#include "scan/work_files.h"

namespace zebu {

TransferFigures DeriveTransferFigures(const FileTally& file);

void AddToPartTwoTotals(PartTwoTotals& totals, const FileTally& file,
                        const TransferFigures& figures);
void FinishPartTwoTotals(PartTwoTotals& totals);

// Gives Part II to the writers: its rows and TOTALS row, or that it has no records. The rows are
// read from the sorted copy while the system's sort may still be writing it; false when that sort
// then failed, and what was given is not the part (see BuildReportParts).
bool BuildPartTwo(ReportRun& run);

}  // namespace zebu
