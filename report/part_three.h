// Report Part III, "Network Session Costs": the cost rows the scan wrote into the cost work file
// in report layout and log order, each with its values where the run kept them, as facts for the
// report's writers.
#pragma once

#include "report/report_run.h"

namespace zebu {

// Gives Part III to the writers: its rows, or that no cost was recorded.
void BuildPartThree(ReportRun& run);

}  // namespace zebu
