// The log scanner: one pass over the log, line by line, with a fixed order of keyword tests that
// turns the mailer's lines into session, transfer and undialable records, cost rows and the
// run-wide counts.
#pragma once

#include "console/progress.h"
#include "input/log_lines.h"
#include "settings/run_settings.h"
#include "scan/scanner_state.h"
#include "scan/work_files.h"

namespace zebu {

// Scans the lines of `lines` to their end. `state.CurrentLine` holds the last line of the
// start-time pre-pass, which becomes the first PreviousLine. At the end the EndSentinel is
// appended and the four work files are closed.
void ScanLog(ScannerState& state, const RunSettings& settings, WorkFiles& files, LogLines& lines,
             ProgressDisplay& progress);

}  // namespace zebu
