#include "report/part_three.h"

#include "report/frames.h"
#include "scan/work_files.h"

namespace zebu {

void BuildPartThree(ReportRun& run) {
    BoxStyle style = run.settings.Style;
    if (!run.scan.CostRowsWritten) {
        WriteFrame(frame::kPartThreeHeading, run.report, style);
        WriteFrame(frame::kNoCosts, run.report, style);
    } else {
        // The heading lines are copied too, and each copied line turns the spinner.
        TextReader costs(kCostWorkFile);
        while (!costs.AtEndOfFile()) {
            run.report.WriteLine(costs.ReadTextLine());
            run.progress.StepSpinner();
        }
    }
    WriteFrame(frame::kClosing, run.report, style);
    run.report.EndLine();
}

}  // namespace zebu
