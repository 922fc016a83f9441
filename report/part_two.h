// Report Part II, "Network File Transfers": one row per file transfer from the sorted transfer
// copy, then the TOTALS row.
#pragma once

#include <string>

#include "report/report_run.h"
#include "scan/work_files.h"

namespace zebu {

// Minutes and seconds of one transfer, from its bytes and rate; both 0 when the rate is 0.
struct TransferFigures {
    float Minutes = 0.0f;
    int64_t Seconds = 0;
};
TransferFigures DeriveTransferFigures(const FileTally& file);

// The 76-column row of a transfer, appended to `row` or as a text of its own.
void AppendTransferRow(std::string& row, const TransferRecord& record, float minutes, char bar);
std::string TransferRow(const TransferRecord& record, float minutes, char bar);

void AddToPartTwoTotals(PartTwoTotals& totals, const FileTally& file,
                        const TransferFigures& figures);
void FinishPartTwoTotals(PartTwoTotals& totals);
std::string PartTwoTotalsRow(const PartTwoTotals& totals, char bar);

// Writes Part II after its heading: rows, TOTALS, closing line and the empty line after it.
void BuildPartTwo(ReportRun& run);

}  // namespace zebu
