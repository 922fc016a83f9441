#include "report/part_three.h"

#include "report/frames.h"
#include "scan/work_files.h"
#include "text/line_reader.h"

namespace zebu {

void BuildPartThree(ReportRun& run) {
    BoxStyle style = run.settings.Style;
    if (!run.scan.CostRowsWritten) {
        WriteFrame(frame::kPartThreeHeading, run.report, style);
        WriteFrame(frame::kNoCosts, run.report, style);
    } else {
        // The heading lines are copied too, and each copied line turns the spinner.
        LineReader costs(LineEnd::kText);
        costs.Open(kCostWorkFile);
        for (std::string_view line; costs.ReadLine(line);) {
            run.report.WriteLine(line);
            run.progress.StepSpinner();
        }
    }
    WriteFrame(frame::kClosing, run.report, style);
    run.report.EndLine();
}

}  // namespace zebu
