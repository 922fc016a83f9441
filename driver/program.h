// The analyzer's main routine: start-up, the switch tests, then exactly one of the
// configuration, the help screen, the viewer of the last report, or the analysis run with its
// finish. Every failure goes to the failure handler.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "settings/civil_date.h"

namespace zebu {

// Runs the analyzer in the current directory with the program's arguments; gives the exit
// status. `system_name_field` is the 44-byte name field the report shows; `today` is the date
// that FROM= and TO= count from.
int RunZebu(const std::vector<std::string>& arguments, Console& console,
            std::string_view system_name_field, const CivilDate& today);

}  // namespace zebu
