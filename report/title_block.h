// The title block at the top of the report: log name and version, the system name, the period.
#pragma once

#include <string_view>

#include "scan/scanner_state.h"
#include "settings/run_settings.h"
#include "text/text_file.h"

namespace zebu {

// The title block (log name, version, system name, period) and the Part I heading.
// `system_name_field` is the 44-byte field stored in the executable.
void WriteTitleBlock(TextWriter& report, const RunSettings& settings, const ScannerState& scan,
                     std::string_view system_name_field);

}  // namespace zebu
