#include "report/part_three.h"

#include <optional>
#include <string>
#include <vector>

#include "report/frames.h"
#include "report/report_facts.h"
#include "scan/cost_lines.h"
#include "scan/work_files.h"
#include "text/line_reader.h"

namespace zebu {

namespace {

// The rows of the cost work file, line by line: a row is its first line and the lines its layout
// broke off, paired with the next values of the values file when the run kept them. The texts of
// the lines are kept from row to row, so that a row costs no memory of its own.
class CostRows {
  public:
    explicit CostRows(ReportRun& run) : run_(run) {
        if (run.settings.WritesPageOrData())
            values_file_.emplace(LineEnd::kText).Open(kCostValuesWorkFile);
    }

    void Line(std::string_view line) {
        if (StartsCostRow(line, run_.settings.BarText)) Give();
        if (count_ == lines_.size()) lines_.emplace_back();
        lines_[count_++].assign(line);
    }
    // Gives the row gathered so far.
    void Give() {
        if (count_ == 0) return;
        if (values_file_) ReadCostValues(*values_file_, values_);
        run_.facts.CostRow({{lines_.data(), count_}, values_file_ ? &values_ : nullptr});
        count_ = 0;
    }

  private:
    ReportRun& run_;
    std::optional<LineReader> values_file_;
    CostValues values_;
    std::vector<std::string> lines_;
    size_t count_ = 0;  // lines of the row gathered so far
};

}  // namespace

void BuildPartThree(ReportRun& run) {
    if (!run.scan.CostRowsWritten) {
        run.facts.PartThreeBegin(false);
        run.facts.PartThreeEnd();
        return;
    }
    run.facts.PartThreeBegin(true);
    // The file begins with the Part III heading, which every writer gives in its own way; as
    // the lines of the rows, each of its lines turns the spinner.
    LineReader costs(LineEnd::kText);
    costs.Open(kCostWorkFile);
    int heading_lines = FrameLineCount(frame::kPartThreeHeading);
    CostRows rows(run);
    for (std::string_view line; costs.ReadLine(line);) {
        if (heading_lines > 0) {
            --heading_lines;
        } else {
            rows.Line(line);
        }
        run.progress.StepSpinner();
    }
    rows.Give();
    run.facts.PartThreeEnd();
}

}  // namespace zebu
