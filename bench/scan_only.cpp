// Reads a log as an analysis run does, the start-time pre-pass and the scan, with nothing drawn,
// and reports the time it took, the lines counted and the peak resident memory of the process.
//
//   scan_only LOG [WORK_DIRECTORY [FROM TO]]
//
// The work files go to WORK_DIRECTORY (default the current one). FROM and TO (YYYY-MM-DD, or "-"
// for an open end) choose a period, as FROM= and TO= do for a run.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/progress.h"
#include "scan/period_start.h"
#include "settings/run_settings.h"
#include "input/log_lines.h"
#include "scan/scanner.h"
#include "scan/scanner_state.h"
#include "scan/work_files.h"
#include "text/failure.h"

namespace {

std::optional<zebu::CivilDate> DateArgument(const char* text) {
    zebu::CivilDate date;
    if (std::sscanf(text, "%d-%d-%d", &date.Year, &date.Month, &date.Day) != 3) return std::nullopt;
    return date;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scan_only LOG [WORK_DIRECTORY [FROM TO]]\n");
        return 2;
    }
    using namespace zebu;
    try {
        RunSettings settings;
        settings.LogNames = {argv[1]};
        ScannerState state;
        ResetSession(state);
        ResetFileTally(state);
        WorkFiles files;
        files.CreateAll(argc > 2 ? argv[2] : "");
        Console console;
        ProgressDisplay progress(console, settings.LogNames.front());
        Period period;
        if (argc > 4) period = {DateArgument(argv[3]), DateArgument(argv[4])};

        auto start = std::chrono::steady_clock::now();
        LogLines lines(settings.LogNames, period, /*standard_input_closed=*/false);
        settings.PeriodStart = FindPeriodStart(lines, state.CurrentLine);
        ScanLog(state, settings, files, lines, progress);
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("scan: %.3f s, %lld lines, peak RSS %ld KB, from %s\n", elapsed.count(),
                    static_cast<long long>(state.ProgressCount), usage.ru_maxrss,
                    settings.PeriodStart.c_str());
        std::printf(
            "records: sessions %s, transfers %s, undialable %s, costs %s\n",
            state.SessionRecordsWritten ? "yes" : "no", state.TransferRecordsWritten ? "yes" : "no",
            state.UndialableRecordsWritten ? "yes" : "no", state.CostRowsWritten ? "yes" : "no");
    } catch (const Failure& failure) {
        std::fprintf(stderr, "scan_only: failure %d\n", failure.Number());
        return 1;
    }
    return 0;
}
