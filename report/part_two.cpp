#include "report/part_two.h"

#include "report/frames.h"
#include "text/format.h"

namespace zebu {

namespace {

constexpr int kBytesOutColumn = 37;
constexpr int64_t kSecondsPerMinute = 60;
constexpr NumberTemplate kBytesTemplate("###,###,###");
constexpr NumberTemplate kRateTemplate("####");
constexpr NumberTemplate kMinutesTemplate("###.#");

}  // namespace

TransferFigures DeriveTransferFigures(const FileTally& file) {
    TransferFigures f;
    if (file.FileRate <= 0) return f;
    int64_t bytes = SaturatingAdd(file.FileBytesOut, file.FileBytesIn);
    f.Minutes = SingleQuotient(bytes, file.FileRate, kSecondsPerMinute);
    f.Seconds = bytes / file.FileRate;
    return f;
}

void AppendTransferRow(std::string& row, const TransferRecord& record, float minutes, char bar) {
    row += bar;
    row += record.NodeId;
    row += "    ";
    row += record.FileNameField;
    row += "    ";
    kBytesTemplate.AppendTo(row, record.Tally.FileBytesOut);
    row += "   ";
    kBytesTemplate.AppendTo(row, record.Tally.FileBytesIn);
    row += "   ";
    kRateTemplate.AppendTo(row, record.Tally.FileRate);
    row += "  ";
    kMinutesTemplate.AppendTo(row, minutes);
    row += bar;
}

std::string TransferRow(const TransferRecord& record, float minutes, char bar) {
    std::string row;
    AppendTransferRow(row, record, minutes, bar);
    return row;
}

void AddToPartTwoTotals(PartTwoTotals& totals, const FileTally& file,
                        const TransferFigures& figures) {
    totals.Records = SaturatingAdd(totals.Records, 1);
    totals.Seconds = SaturatingAdd(totals.Seconds, figures.Seconds);
    totals.BytesOut = SaturatingAdd(totals.BytesOut, file.FileBytesOut);
    totals.BytesIn = SaturatingAdd(totals.BytesIn, file.FileBytesIn);
    totals.Minutes += figures.Minutes;
}

void FinishPartTwoTotals(PartTwoTotals& totals) {
    int64_t bytes = SaturatingAdd(totals.BytesIn, totals.BytesOut);
    totals.AverageCps = bytes > 0 && totals.Seconds > 0 ? bytes / totals.Seconds : 0;
}

std::string PartTwoTotalsRow(const PartTwoTotals& totals, char bar) {
    std::string row(1, bar);
    row += " TOTALS" + std::string(16, ' ');
    row += FreeFormat(totals.Records);
    // The byte columns start at column 37; a count too long for its place only pushes them on.
    int column = 1 + static_cast<int>(row.size());
    if (column < kBytesOutColumn) row += std::string(kBytesOutColumn - column, ' ');
    row += FormatWithTemplate("###,###,###", totals.BytesOut) + "   ";
    row += FormatWithTemplate("###,###,###", totals.BytesIn) + "   ";
    row += FormatWithTemplate("####", totals.AverageCps) + " ";
    row += FormatWithTemplate("####.#", totals.Minutes);
    return row + bar;
}

void BuildPartTwo(ReportRun& run) {
    BoxStyle style = run.settings.Style;
    if (!run.scan.TransferRecordsWritten) {
        WriteFrame(frame::kNoRecords, run.report, style);
        WriteFrame(frame::kClosing, run.report, style);
        run.report.EndLine();
        return;
    }
    TextReader sorted(kSortedTransferFile);
    TransferRecord record;
    std::string row;
    while (!sorted.AtEndOfFile()) {
        ReadTransferRecord(sorted, record);
        TransferFigures figures = DeriveTransferFigures(record.Tally);
        AddToPartTwoTotals(run.part_two, record.Tally, figures);
        row.clear();
        AppendTransferRow(row, record, figures.Minutes, run.settings.BarText);
        run.report.WriteLine(row);
        run.progress.StepSpinner();
    }
    FinishPartTwoTotals(run.part_two);
    WriteFrame(frame::kTotalsSeparator, run.report, style);
    run.report.WriteLine(PartTwoTotalsRow(run.part_two, run.settings.BarText));
    WriteFrame(frame::kClosing, run.report, style);
    run.report.EndLine();
    run.progress.StepSpinner();
}

}  // namespace zebu
