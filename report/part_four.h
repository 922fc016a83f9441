// Report Part IV, "Undialable Nodes": each distinct address of the sorted undialable copy once,
// as facts for the report's writers.
#pragma once

#include "report/report_run.h"

namespace zebu {

// Gives Part IV to the writers: every distinct address, or that it has no records.
void BuildPartFour(ReportRun& run);

}  // namespace zebu
