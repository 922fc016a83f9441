#include "report/part_three.h"

#include <optional>
#include <string>
#include <vector>

#include "report/frames.h"
#include "report/report_facts.h"
#include "report/sorted_records.h"
#include "scan/cost_lines.h"
#include "scan/work_files.h"
#include "text/batch_pipe.h"
#include "text/line_reader.h"

namespace zebu {

namespace {

// A cost row as read from the work files: its lines (the first and those its layout broke off)
// and its values where the run kept them. `file_lines` counts the lines of the cost file read
// while gathering it (the heading's go with the first row, the next row's first line with this
// one), each of which turns the spinner as it did when the part read them itself. A row of no
// lines only carries such lines: a cost file that ends in its heading.
struct CostRowRead {
    std::vector<std::string> lines;  // kept from one use to the next, with their room
    size_t line_count = 0;
    CostValues values;
    size_t file_lines = 0;
};

// Reads the rows of the cost work file, paired with the lines of the values file where the run
// kept them, on a thread of its own: the part's thread only hands them on. The files are opened
// as the object is made, so that a file that cannot be opened fails the part there.
class CostRowReader {
  public:
    explicit CostRowReader(const RunSettings& settings)
        : bar_(settings.BarText), heading_lines_(FrameLineCount(frame::kPartThreeHeading)) {
        costs_.Open(kCostWorkFile);
        if (settings.WritesPageOrData()) values_.emplace(LineEnd::kText).Open(kCostValuesWorkFile);
    }

    bool KeepsValues() const { return values_.has_value(); }

    // Runs on the reading thread.
    bool Fill(batched::Batch<CostRowRead>& batch) {
        return batched::Fill(batch, batched::kItemsPerBatch,
                             [this](CostRowRead& row) { return Next(row); });
    }

  private:
    // Gathers the next row: its first line (read with the row before), then every line up to the
    // next one that starts a row. False when nothing is left.
    bool Next(CostRowRead& row) {
        row.line_count = 0;
        row.file_lines = 0;
        if (!next_first_.empty()) {
            Add(row, next_first_);
            next_first_.clear();
        }
        for (std::string_view line; costs_.ReadLine(line);) {
            ++row.file_lines;
            if (heading_lines_ > 0) {
                --heading_lines_;
            } else if (row.line_count > 0 && StartsCostRow(line, bar_)) {
                next_first_.assign(line);
                break;
            } else {
                Add(row, line);
            }
        }
        if (row.line_count > 0 && values_) ReadCostValues(*values_, row.values);
        return row.line_count > 0 || row.file_lines > 0;
    }
    static void Add(CostRowRead& row, std::string_view line) {
        if (row.line_count == row.lines.size()) row.lines.emplace_back();
        row.lines[row.line_count++].assign(line);
    }

    const char bar_;
    int heading_lines_;  // of the heading, not read yet
    LineReader costs_{LineEnd::kText};
    std::optional<LineReader> values_;
    // The first line of the next row, read with this one; a row's first line is never empty.
    std::string next_first_;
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
    CostRowReader reader(run.settings);
    BatchPipe<batched::Batch<CostRowRead>> pipe(
        batched::kBatchesInFlight,
        [&reader](batched::Batch<CostRowRead>& batch) { return reader.Fill(batch); });
    batched::Cursor<CostRowRead> rows;
    while (const CostRowRead* row = rows.Next(pipe)) {
        if (row->line_count > 0) {
            run.facts.CostRow({{row->lines.data(), row->line_count},
                               reader.KeepsValues() ? &row->values : nullptr});
        }
        for (size_t i = 0; i < row->file_lines; ++i) run.progress.StepSpinner();
    }
    run.facts.PartThreeEnd();
}

}  // namespace zebu
