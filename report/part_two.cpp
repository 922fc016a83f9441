/*
 * Builds Part II from the sorted transfer copy, which the system's sort may still be writing. One
 * thread reads records and another derives each transfer's figures and lays out its row. This
 * thread adds them to the run's totals, gathers each node's sums and hands every row to the facts
 * sink with a spinner step. The last node's sums and the TOTALS row are given only after the copy
 * is confirmed.
 */
#include "report/part_two.h"

#include "report/report_rows.h"
#include "report/sorted_records.h"
#include "text/format.h"

namespace zebu {

namespace {

constexpr int64_t kSecondsPerMinute = 60;

// The sums of one node's transfers, which stand together in the sorted copy.
class NodeTransferSums {
  public:
    explicit NodeTransferSums(ReportFactSink& facts) : facts_(facts) {}

    void Add(const TransferRecord& record) {
        // A new node closes the previous node's sums, so a node's transfers must stand together in
        // the copy or it gets several sums.
        if (sums_.Transfers > 0 && node_ != record.NodeId) Give();
        if (sums_.Transfers == 0) node_ = record.NodeId;
        sums_.Transfers = SaturatingAdd(sums_.Transfers, 1);
        sums_.BytesOut = SaturatingAdd(sums_.BytesOut, record.Tally.FileBytesOut);
        sums_.BytesIn = SaturatingAdd(sums_.BytesIn, record.Tally.FileBytesIn);
    }
    // Gives the sums of the node gathered so far.
    void Give() {
        if (sums_.Transfers == 0) return;
        sums_.Node = node_;
        facts_.NodeTransfers(sums_);
        sums_ = {};
    }

  private:
    ReportFactSink& facts_;
    // A copy of the address, because the sums' Node is a view that is pointed at this string only
    // when given.
    std::string node_;
    NodeTransfersFacts sums_;
};

// A transfer record with its figures and its row.
struct LaidOutTransfer {
    TransferRecord record;
    TransferFigures figures;
    std::string row;
    bool overflowed = false;
};

}  // namespace

TransferFigures DeriveTransferFigures(const FileTally& file) {
    TransferFigures f;
    // A rate of 0 or below gives 0 minutes and 0 seconds. Example: 184320 bytes at 1536 give 120
    // seconds, the remainder dropped, and 2.0 minutes.
    if (file.FileRate <= 0) return f;
    int64_t bytes = SaturatingAdd(file.FileBytesOut, file.FileBytesIn);
    f.Minutes = SingleQuotient(bytes, file.FileRate, kSecondsPerMinute);
    f.Seconds = bytes / file.FileRate;
    return f;
}

void AddToPartTwoTotals(PartTwoTotals& totals, const FileTally& file,
                        const TransferFigures& figures) {
    totals.Records = SaturatingAdd(totals.Records, 1);
    totals.Seconds = SaturatingAdd(totals.Seconds, figures.Seconds);
    totals.BytesOut = SaturatingAdd(totals.BytesOut, file.FileBytesOut);
    totals.BytesIn = SaturatingAdd(totals.BytesIn, file.FileBytesIn);
    // The sum of each transfer's unrounded minutes, not derived from the total seconds: two
    // transfers of 1.25 give 2.5, though each row shows 1.3.
    totals.Minutes += figures.Minutes;
}

void FinishPartTwoTotals(PartTwoTotals& totals) {
    int64_t bytes = SaturatingAdd(totals.BytesIn, totals.BytesOut);
    // For example, 307200 bytes over 150 seconds give 2048.
    totals.AverageCps = bytes > 0 && totals.Seconds > 0 ? bytes / totals.Seconds : 0;
}

bool BuildPartTwo(ReportRun& run) {
    if (!run.scan.TransferRecordsWritten) {
        run.facts.PartTwoBegin(false);
        run.facts.PartTwoEnd(nullptr);
        return true;
    }
    run.facts.PartTwoBegin(true);
    TextReader sorted;
    FollowedCopy copy(run.sort, kSortedTransferFile, sorted);
    // The records are read on one thread and their rows laid out on another; this one adds them
    // up and writes them.
    const char bar = run.settings.BarText;
    LaidOutRecords<TransferRecord, LaidOutTransfer> transfers(
        sorted, [](TextReader& in, TransferRecord& record) { ReadTransferRecord(in, record); },
        [bar](const TransferRecord& record, LaidOutTransfer& t) {
            t.record = record;
            t.figures = DeriveTransferFigures(t.record.Tally);
            t.row.clear();
            t.overflowed = AppendTransferRow(t.row, t.record, t.figures.Minutes, bar);
        });
    NodeTransferSums node_sums(run.facts);
    while (const LaidOutTransfer* transfer = copy.Next(transfers)) {
        AddToPartTwoTotals(run.part_two, transfer->record.Tally, transfer->figures);
        node_sums.Add(transfer->record);
        run.facts.TransferRow(
            {transfer->record, transfer->figures, {transfer->row, transfer->overflowed}});
        run.progress.StepSpinner();
    }
    // A failed sort returns before the last node's sums and the TOTALS row, leaving the part
    // unfinished; the report is then built again.
    if (!copy.Confirm()) return false;
    node_sums.Give();
    FinishPartTwoTotals(run.part_two);
    std::string row;
    bool overflowed = AppendPartTwoTotalsRow(row, run.part_two, run.settings.BarText);
    PartTwoTotalsFacts totals{run.part_two, {row, overflowed}};
    run.facts.PartTwoEnd(&totals);
    run.progress.StepSpinner();
    return true;
}

}  // namespace zebu
