// The analyzer's main routine: start-up, the switch tests, then exactly one of the
// configuration, the help screen, the viewer of the last report, or the analysis run with its
// finish. Every failure goes to the failure handler.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "settings/civil_date.h"
#include "text/file_io.h"

namespace zebu {

// Runs the analyzer in the current directory with the program's arguments; gives the exit
// status, or ends the program by the terminating signal that stopped it. `system_name_field` is
// the 44-byte name field the report shows; `today` is the date that FROM= and TO= count from;
// `standard` tells which standard descriptors were closed at start-up (main() has opened them on
// /dev/null). The signal handling is installed.
int RunZebu(const std::vector<std::string>& arguments, Console& console,
            std::string_view system_name_field, const CivilDate& today,
            const StandardDescriptors& standard);

}  // namespace zebu
