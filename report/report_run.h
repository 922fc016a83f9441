// What the report parts share while they are built: the run's settings and scan results, the
// sort state, the screen, the totals of Parts I and II that the summary uses, and the writers the
// facts of the report go to. The driver owns all of it; the totals are plain structs it keeps.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/progress.h"
#include "scan/scanner_state.h"
#include "settings/run_settings.h"
#include "sort/sort_stage.h"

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

class ReportFactSink;

struct ReportRun {
    const RunSettings& settings;
    const ScannerState& scan;
    SortState& sort;
    ProgressDisplay& progress;
    Console& console;
    PartOneTotals& part_one;
    PartTwoTotals& part_two;
    // Every output of the run: the report, the data file of -D, the page and the data of HTML=
    // and JSON=. They replace their files only when the driver publishes them at the end of a
    // successful run.
    ReportFactSink& facts;
};

}  // namespace zebu
