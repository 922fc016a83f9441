// Report Part III, "Network Session Costs": the cost work file, which already holds the heading
// and the finished rows in log order, copied line by line.
#pragma once

#include "report/report_run.h"

namespace zebu {

// Writes the whole of Part III: heading, rows (or the no-costs row), closing line, empty line.
void BuildPartThree(ReportRun& run);

}  // namespace zebu
