#include "report/title_block.h"

#include <string>

#include "report/frames.h"
#include "text/program_info.h"

namespace zebu {

namespace {

constexpr int kCentreColumn = 38;
constexpr int kVersionEndColumn = 64;  // "ZEBU Version " and the version end in column 76

// A text centred the way the title block does it: from column 38 - length / 2.
void WriteCentred(TextWriter& report, std::string_view text) {
    report.TabToColumn(kCentreColumn - static_cast<int>(text.size()) / 2);
    report.WriteLine(text);
}

// The system-name line: empty while no name is configured, else the name (between the lead-in
// "P^" and the end mark "@") centred; a field without end mark gives no line at all.
void WriteSystemNameLine(TextWriter& report, std::string_view field) {
    if (field.find("Not Defined") != std::string_view::npos) {
        report.EndLine();
        return;
    }
    size_t end_mark = field.find('@');
    if (end_mark == std::string_view::npos) return;
    constexpr size_t kLeadIn = 2;
    std::string_view name =
        end_mark < kLeadIn ? std::string_view{} : field.substr(kLeadIn, end_mark - kLeadIn);
    WriteCentred(report, name);
}

}  // namespace

void WriteTitleBlock(TextWriter& report, const RunSettings& settings, const ScannerState& scan,
                     std::string_view system_name_field) {
    report.EndLine();

    std::string version(kVersionText);
    report.Write(LogTitle(settings));
    report.TabToColumn(kVersionEndColumn - static_cast<int>(version.size()));
    report.WriteLine("ZEBU Version " + version);

    WriteSystemNameLine(report, system_name_field);

    WriteCentred(report, "FrontDoor Log Statistics for the period");
    report.WriteBlanks(12);
    report.WriteLine("From " + settings.PeriodStart + "  to  " + scan.LogDate + " " +
                     scan.LastPlusTime);

    WriteFrame(frame::kPartOneHeading, report, settings.Style);
}

}  // namespace zebu
