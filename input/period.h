// The chosen period: which day sections of the logs are read. A day header whose date can be read
// starts a section; every other line, a header without a readable date among them, belongs to
// the section open before it, also across the end of one log and the start of the next. Lines
// before the first readable header of all the logs belong to no section. With a period, only the
// lines of the sections whose date lies in it are read, as if the others were not in the logs.
#pragma once

#include <optional>
#include <string_view>

#include "settings/civil_date.h"

namespace zebu {

struct Period {
    std::optional<CivilDate> From;  // no value: from the start
    std::optional<CivilDate> To;    // no value: to the end

    bool IsChosen() const { return From.has_value() || To.has_value(); }
    bool Holds(const CivilDate& date) const {
        return (!From || *From <= date) && (!To || date <= *To);
    }
};

// Follows the sections through the lines of the logs as one reader cuts them.
class SectionSelection {
  public:
    explicit SectionSelection(const Period& period) : period_(period) {}

    // True when `line`, the next line of the logs, lies in the period.
    bool Selects(std::string_view line);

  private:
    Period period_;
    bool in_period_ = false;
};

}  // namespace zebu
