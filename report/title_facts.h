// The facts of the title block: the logs, the version, the system name stored in the program, the
// period the report covers.
#pragma once

#include <string_view>

#include "report/report_facts.h"
#include "scan/scanner_state.h"
#include "settings/run_settings.h"

namespace zebu {

// `system_name_field` is the 44-byte field stored in the executable: "P^", the name, the end mark
// "@". A field that holds "Not Defined" has no name configured.
TitleFacts TitleFactsOf(const RunSettings& settings, const ScannerState& scan,
                        std::string_view system_name_field);

}  // namespace zebu
