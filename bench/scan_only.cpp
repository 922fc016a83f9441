// Scans a log as an analysis run does, with nothing drawn, and reports the time the scan took,
// the lines counted and the peak resident memory of the process.
//
//   scan_only LOG [WORK_DIRECTORY]      (work files go to WORK_DIRECTORY, default the current one)

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "console/console.h"
#include "console/progress.h"
#include "settings/run_settings.h"
#include "input/log_lines.h"
#include "scan/scanner.h"
#include "scan/scanner_state.h"
#include "scan/work_files.h"
#include "text/failure.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: scan_only LOG [WORK_DIRECTORY]\n");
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
        LogLines lines(settings.LogNames, Period{}, /*standard_input_closed=*/false);

        auto start = std::chrono::steady_clock::now();
        ScanLog(state, settings, files, lines, progress);
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("scan: %.3f s, %lld lines, peak RSS %ld KB\n", elapsed.count(),
                    static_cast<long long>(state.ProgressCount), usage.ru_maxrss);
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
