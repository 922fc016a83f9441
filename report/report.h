// The report ZEBURpt.Txt: the framed headings in both line styles, the title block, and the
// five parts built from the sorted work files and the scanner's counts.
#pragma once

#include <string_view>

#include "console/console.h"
#include "console/progress.h"
#include "driver/run_settings.h"
#include "scan/scanner_state.h"
#include "sort/sort_stage.h"
#include "text/text_file.h"

namespace zebu {

inline constexpr const char* kReportFile = "ZEBURpt.Txt";
inline constexpr const char* kDataFile = "ZEBURpt.Dat";

// Writes the lines of frame 1 to 9 in the given style; any other number writes nothing.
void WriteFrame(int frame, TextWriter& file, BoxStyle style);

// The title block (log name, version, system name, period) and the Part I heading.
// `system_name_field` is the 44-byte field stored in the executable.
void WriteTitleBlock(TextWriter& report, const RunSettings& settings, const ScannerState& scan,
                     std::string_view system_name_field);

// The context the report parts share; the part totals are kept for the summary.
struct ReportRun {
    TextWriter& report;
    const RunSettings& settings;
    const ScannerState& scan;
    SortState& sort;
    ProgressDisplay& progress;
    Console& console;
};

// Builds Parts I to V, in order, after the sort stage. Part I begins with the check of the
// sorted session copy.
void BuildReportParts(ReportRun& run);

}  // namespace zebu
