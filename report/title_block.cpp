/*
 * Writes the report's opening: a blank line, the log title with the version line ending in column
 * 76, the system name line as the facts ask, the centred period heading with the period after it,
 * and Part I's heading frame.
 */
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
    // A 40-character text starts in column 38 - 20 = 18.
    report.TabToColumn(kCentreColumn - static_cast<int>(text.size()) / 2);
    report.WriteLine(text);
}

void WriteSystemNameLine(TextWriter& report, const TitleFacts& title) {
    switch (title.NameLine) {
        case SystemNameLine::Empty:
            report.EndLine();
            break;
        case SystemNameLine::Name:
            WriteCentred(report, title.SystemName);
            break;
        // None writes nothing, whereas Empty still leaves a blank line.
        case SystemNameLine::None:
            break;
    }
}

}  // namespace

void WriteTitleBlock(TextWriter& report, const TitleFacts& title, BoxStyle style) {
    report.EndLine();

    report.Write(title.LogTitle);
    // For a 4-character version the text starts in column 60, so that its 13 characters and the
    // version fill columns 60 to 76.
    report.TabToColumn(kVersionEndColumn - static_cast<int>(title.Version.size()));
    report.WriteLine("ZEBU Version " + std::string(title.Version));

    WriteSystemNameLine(report, title);

    WriteCentred(report, "FrontDoor Log Statistics for the period");
    report.WriteBlanks(12);
    report.WriteLine(title.PeriodText);

    WriteFrame(frame::kPartOneHeading, report, style);
}

}  // namespace zebu
