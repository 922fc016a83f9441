/*
 * Updates the verdict at each header with a readable date; every other line keeps the last
 * verdict.
 */
#include "input/period.h"

#include "scan/day_header.h"

namespace zebu {

bool SectionSelection::Selects(std::string_view line) {
    if (IsDayHeader(line)) {
        if (std::optional<CivilDate> date = DayHeaderDate(line)) in_period_ = period_.Holds(*date);
    }
    return in_period_;
}

}  // namespace zebu
