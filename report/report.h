// The report of a run: the five parts built from the sorted work files and the scanner's counts,
// given as facts to the run's writers (the text report ZEBURpt.Txt, the data file, the page, the
// data for scripts).
#pragma once

#include "report/data_file.h"
#include "report/frames.h"
#include "report/report_facts.h"
#include "report/report_run.h"
#include "report/text_report.h"
#include "report/title_facts.h"

namespace zebu {

inline constexpr const char* kReportFile = "ZEBURpt.Txt";

// Builds Parts I to V, in order, after the sort stage; the part totals start again from 0.
// Part I begins with the check of the sorted session copy. False when a sorted copy that was read
// while the system's sort wrote it is not that sort's result (the sort failed, and the built-in
// sort has made every copy again): what the writers were given does not count, and the report is
// to be built again, by fresh writers, from the new copies.
bool BuildReportParts(ReportRun& run);

}  // namespace zebu
