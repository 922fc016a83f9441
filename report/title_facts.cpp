/*
 * Gathers the title block's facts from the run settings and the scanner state, and reads the
 * system name out of the stored field. The period end joins the scanner's LogDate and
 * LastPlusTime, and the period text joins that end with the configured start.
 */
#include "report/title_facts.h"

#include "text/program_info.h"

namespace zebu {

namespace {

// "Not Defined" anywhere in the field wins over any end mark; a field with no "@" gives no name
// line at all.
void TakeSystemName(TitleFacts& title, std::string_view field) {
    if (field.find("Not Defined") != std::string_view::npos) {
        title.NameLine = SystemNameLine::Empty;
        return;
    }
    size_t end_mark = field.find('@');
    if (end_mark == std::string_view::npos) {
        title.NameLine = SystemNameLine::None;
        return;
    }
    constexpr size_t kLeadIn = 2;
    title.NameLine = SystemNameLine::Name;
    // For "P^Zebra@" the end mark is at 7, so substr(2, 5) gives "Zebra"; with "@" at index 2 or
    // before, SystemName is left untouched.
    if (end_mark > kLeadIn) title.SystemName = field.substr(kLeadIn, end_mark - kLeadIn);
}

}  // namespace

TitleFacts TitleFactsOf(const RunSettings& settings, const ScannerState& scan,
                        std::string_view system_name_field) {
    TitleFacts title;
    title.LogTitle = LogTitle(settings);
    title.Logs = settings.LogNames;
    title.Version = kVersionText;
    TakeSystemName(title, system_name_field);
    title.PeriodStart = settings.PeriodStart;
    title.PeriodEnd = scan.LogDate + " " + scan.LastPlusTime;
    title.PeriodText = "From " + title.PeriodStart + "  to  " + title.PeriodEnd;
    title.FirstDay = scan.Activity.FirstDay;
    title.LastDay = scan.Activity.CurrentDay;
    title.From = settings.PeriodFrom;
    title.To = settings.PeriodTo;
    return title;
}

}  // namespace zebu
