// "Sent" and "Rcvd" lines: a mail packet or bundle adds its bytes and seconds to the open session,
// an ordinary file becomes one transfer record at once.
#pragma once

#include <string_view>

#include "settings/run_settings.h"
#include "scan/scanner_state.h"
#include "scan/transfer_figures.h"
#include "scan/work_files.h"

namespace zebu {

// Where the scanner meets the line: in its first set of tests, or on the line after a CONNECT.
enum class TransferVariant { BeforeConnect, AfterConnect };

// Handles a "Sent" line whose figures (TakeTransferLineFigures) are given. Gives true when the line
// is done (an ordinary file sent before a connect), false when the scanner's tests go on with it.
bool HandleSentLine(ScannerState& state, const RunSettings& settings, WorkFiles& files,
                    std::string_view line, const TransferLineFigures& figures,
                    TransferVariant variant);

// Handles a "Rcvd" line whose figures are given; the scanner's tests always go on with it.
void HandleRcvdLine(ScannerState& state, const RunSettings& settings, WorkFiles& files,
                    std::string_view line, const TransferLineFigures& figures,
                    TransferVariant variant);

// b / r rounded to the nearest integer, halves to the even neighbour, held to the 64-bit range
// (0 when r is 0).
int64_t RoundedQuotient(int64_t b, int64_t r);

}  // namespace zebu
