// What the report parts share while they are built: the open report, the run's settings and
// scan results, the sort state, the screen, and the totals of Parts I and II that the summary
// uses. The driver owns all of it; the totals are plain structs it keeps.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/progress.h"
#include "scan/scanner_state.h"
#include "settings/run_settings.h"
#include "sort/sort_stage.h"
#include "text/text_file.h"

namespace zebu {

// Part I totals (message transfers and calls). Counters are 64-bit and their sums saturate.
struct PartOneTotals {
    int64_t CallsOut = 0;
    int64_t Connects = 0;
    int64_t CallsIn = 0;
    int64_t BytesOut = 0;
    int64_t BytesIn = 0;
    int64_t Seconds = 0;
    int64_t AverageCps = 0;
    float Minutes = 0.0f;
};

// Part II totals (network file transfers).
struct PartTwoTotals {
    int64_t Records = 0;
    int64_t BytesOut = 0;
    int64_t BytesIn = 0;
    int64_t Seconds = 0;
    int64_t AverageCps = 0;
    float Minutes = 0.0f;  // the sum of the rows' minutes
};

struct ReportRun {
    TextWriter& report;
    const RunSettings& settings;
    const ScannerState& scan;
    SortState& sort;
    ProgressDisplay& progress;
    Console& console;
    PartOneTotals& part_one;
    PartTwoTotals& part_two;
    // The data file of -D: Part I writes and closes it; it replaces ZEBURpt.Dat only when the
    // driver publishes it at the end of a successful run.
    TextWriter& data_file;
};

}  // namespace zebu
