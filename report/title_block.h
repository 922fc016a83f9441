// The title block at the top of the report: log name and version, the system name, the period.
#pragma once

#include "report/report_facts.h"
#include "settings/run_settings.h"
#include "text/text_file.h"

namespace zebu {

// The title block (log name, version, system name, period) and the Part I heading.
void WriteTitleBlock(TextWriter& report, const TitleFacts& title, BoxStyle style);

}  // namespace zebu
