#include "report/part_four.h"

#include "report/frames.h"
#include "scan/work_files.h"
#include "text/format.h"

namespace zebu {

namespace {

constexpr int kSecondColumn = 22;
constexpr int kThirdColumn = 42;
constexpr int kBarColumn = 76;

}  // namespace

void UndialableRows::WriteUndialableEntry(const std::string& node) {
    ++column_counter_;
    switch (column_counter_) {
        case 1:
            report_.Write(std::string(1, bar_) + node);
            report_.TabToColumn(kSecondColumn);
            break;
        case 2:
            report_.Write(node);
            report_.TabToColumn(kThirdColumn);
            break;
        case 3:
            report_.Write(node);
            break;
        default: {
            std::string_view last = TrimRight(node);
            report_.TabToColumn(kBarColumn - static_cast<int>(last.size()));
            report_.Write(last);
            report_.TabToColumn(kBarColumn);
            report_.WriteLine(std::string(1, bar_));
            column_counter_ = 0;
        }
    }
}

void UndialableRows::Finish() {
    if (column_counter_ == 0) return;
    report_.TabToColumn(kBarColumn);
    report_.WriteLine(std::string(1, bar_));
    column_counter_ = 0;
}

void BuildPartFour(ReportRun& run) {
    BoxStyle style = run.settings.Style;
    WriteFrame(frame::kPartFourHeading, run.report, style);
    if (!run.scan.UndialableRecordsWritten) {
        WriteFrame(frame::kNoRecords, run.report, style);
    } else {
        TextReader sorted(kSortedUndialableFile);
        UndialableRows rows(run.report, run.settings.BarText);
        std::string previous;
        while (!sorted.AtEndOfFile()) {
            std::string node = ReadUndialableRecord(sorted);
            if (node == previous) continue;  // repeats stand together after sorting
            rows.WriteUndialableEntry(node);
            run.progress.StepSpinner();
            previous = std::move(node);
        }
        rows.Finish();
    }
    WriteFrame(frame::kClosing, run.report, style);
    run.report.EndLine();
}

}  // namespace zebu
