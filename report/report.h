// The report ZEBURpt.Txt: the framed headings in both line styles, the title block, and the
// five parts built from the sorted work files and the scanner's counts.
#pragma once

#include "report/frames.h"
#include "report/report_run.h"
#include "report/title_block.h"

namespace zebu {

inline constexpr const char* kReportFile = "ZEBURpt.Txt";
inline constexpr const char* kDataFile = "ZEBURpt.Dat";

// Builds Parts I to V, in order, after the sort stage; the part totals start again from 0.
// Part I begins with the check of the sorted session copy. After the fallback to the built-in
// sort it is called again: Part I has then written nothing yet.
void BuildReportParts(ReportRun& run);

}  // namespace zebu
