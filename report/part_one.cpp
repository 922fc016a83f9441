#include "report/part_one.h"

#include <utility>

#include "report/frames.h"
#include "report/report.h"
#include "scan/work_files.h"
#include "text/format.h"

namespace zebu {

namespace {

constexpr int64_t kSecondsPerMinute = 60;

void AddTally(SessionTally& sum, const SessionTally& more) {
    sum.CallsOut = SaturatingAdd(sum.CallsOut, more.CallsOut);
    sum.Connects = SaturatingAdd(sum.Connects, more.Connects);
    sum.CallsIn = SaturatingAdd(sum.CallsIn, more.CallsIn);
    sum.MessageBytesOut = SaturatingAdd(sum.MessageBytesOut, more.MessageBytesOut);
    sum.MessageBytesIn = SaturatingAdd(sum.MessageBytesIn, more.MessageBytesIn);
    sum.TransferSecondsOut = SaturatingAdd(sum.TransferSecondsOut, more.TransferSecondsOut);
    sum.TransferSecondsIn = SaturatingAdd(sum.TransferSecondsIn, more.TransferSecondsIn);
}

int64_t CounterSum(const SessionTally& t) {
    int64_t sum = 0;
    for (int64_t counter : {t.CallsOut, t.Connects, t.CallsIn, t.MessageBytesOut, t.MessageBytesIn,
                            t.TransferSecondsOut, t.TransferSecondsIn}) {
        sum = SaturatingAdd(sum, counter);
    }
    return sum;
}

// Writes one node group: its data record (with -D), its row and a spinner step; a group whose
// counters are all zero (the end sentinel's, for one) is left out.
void WriteSessionRow(ReportRun& run, TextWriter* data_file, const std::string& node,
                     const SessionTally& group) {
    if (CounterSum(group) == 0) return;
    GroupFigures figures = DeriveGroupFigures(group);
    if (data_file != nullptr) data_file->WriteLine(DataFileRecord(node, group, figures));
    run.report.WriteLine(SessionRow(node, group, figures, run.settings.BarText));
    run.progress.StepSpinner();
    AddToPartOneTotals(run.part_one, group, figures.Seconds);
}

// Sums the consecutive records of each node and writes the groups. The file is read to its end:
// a record that sorts after the end sentinel still counts, and the sentinel's own group, all
// zeros, never becomes a row.
void WriteNodeGroups(ReportRun& run, TextReader& sorted, TextWriter* data_file) {
    SessionRecord group, record;
    bool have_group = false;
    while (!sorted.AtEndOfFile()) {
        ReadSessionRecord(sorted, record);
        if (have_group && group.NodeId == record.NodeId) {
            AddTally(group.Tally, record.Tally);
            continue;
        }
        if (have_group) WriteSessionRow(run, data_file, group.NodeId, group.Tally);
        std::swap(group, record);
        have_group = true;
    }
    if (have_group) WriteSessionRow(run, data_file, group.NodeId, group.Tally);
}

}  // namespace

GroupFigures DeriveGroupFigures(const SessionTally& group) {
    GroupFigures f;
    f.Bytes = SaturatingAdd(group.MessageBytesOut, group.MessageBytesIn);
    f.Seconds = SaturatingAdd(group.TransferSecondsOut, group.TransferSecondsIn);
    if (f.Bytes > 0 && f.Seconds > 0) {
        f.Cps = f.Bytes / f.Seconds;
        f.Minutes = SingleQuotient(f.Seconds, kSecondsPerMinute);
    }
    return f;
}

std::string SessionRow(const std::string& node, const SessionTally& group,
                       const GroupFigures& figures, char bar) {
    std::string row(1, bar);
    row += node + " ";
    row += FormatWithTemplate("####", group.CallsOut) + "    ";
    row += FormatWithTemplate("###", group.Connects) + "    ";
    row += FormatWithTemplate("###", group.CallsIn) + " ";
    row += FormatWithTemplate("###,###,###", group.MessageBytesOut) + "   ";
    row += FormatWithTemplate("###,###,###", group.MessageBytesIn) + "   ";
    row += FormatWithTemplate("####", figures.Cps) + "  ";
    row += FormatWithTemplate("###.#", figures.Minutes);
    return row + bar;
}

std::string DataFileRecord(const std::string& node, const SessionTally& group,
                           const GroupFigures& figures) {
    std::string record = node;
    for (int64_t value : {group.CallsOut, group.Connects, group.CallsIn, group.MessageBytesOut,
                          group.MessageBytesIn, group.TransferSecondsOut, group.TransferSecondsIn,
                          figures.Bytes, figures.Seconds, figures.Cps}) {
        record += ',';
        record += FreeFormat(value);
    }
    record += ',';
    return record + FreeFormat(figures.Minutes);
}

void AddToPartOneTotals(PartOneTotals& totals, const SessionTally& group, int64_t seconds) {
    totals.CallsOut = SaturatingAdd(totals.CallsOut, group.CallsOut);
    totals.Connects = SaturatingAdd(totals.Connects, group.Connects);
    totals.CallsIn = SaturatingAdd(totals.CallsIn, group.CallsIn);
    totals.BytesOut = SaturatingAdd(totals.BytesOut, group.MessageBytesOut);
    totals.BytesIn = SaturatingAdd(totals.BytesIn, group.MessageBytesIn);
    totals.Seconds = SaturatingAdd(totals.Seconds, seconds);
}

void FinishPartOneTotals(PartOneTotals& totals) {
    int64_t bytes = SaturatingAdd(totals.BytesIn, totals.BytesOut);
    totals.AverageCps = 0;
    totals.Minutes = 0.0f;
    if (bytes > 0 && totals.Seconds > 0) {
        totals.AverageCps = bytes / totals.Seconds;
        totals.Minutes = SingleQuotient(totals.Seconds, kSecondsPerMinute);
    }
}

std::string PartOneTotalsRow(const PartOneTotals& totals, char bar) {
    std::string row(1, bar);
    row += " TOTALS" + std::string(8, ' ');
    row += FormatWithTemplate("####", totals.CallsOut) + "    ";
    row += FormatWithTemplate("####", totals.Connects) + "    ";
    row += FormatWithTemplate("###", totals.CallsIn) + " ";
    row += FormatWithTemplate("###,###,###", totals.BytesOut) + "   ";
    row += FormatWithTemplate("###,###,###", totals.BytesIn) + "   ";
    row += FormatWithTemplate("####", totals.AverageCps) + " ";
    row += FormatWithTemplate("####.#", totals.Minutes);
    return row + bar;
}

void BuildPartOne(ReportRun& run) {
    BoxStyle style = run.settings.Style;
    if (!run.scan.SessionRecordsWritten) {
        WriteFrame(frame::kNoRecords, run.report, style);
        WriteFrame(frame::kClosing, run.report, style);
    } else {
        TextReader sorted(kSortedSessionFile);
        CheckSortedSessionFile(run.console, run.sort);
        if (run.settings.MakeDataFile) run.data_file.CreateForPublishing(kDataFile);
        WriteNodeGroups(run, sorted, run.data_file.IsOpen() ? &run.data_file : nullptr);
        run.data_file.Close();
        FinishPartOneTotals(run.part_one);
        WriteFrame(frame::kTotalsSeparator, run.report, style);
        run.report.WriteLine(PartOneTotalsRow(run.part_one, run.settings.BarText));
        WriteFrame(frame::kClosing, run.report, style);
    }
    run.report.EndLine();
    WriteFrame(frame::kPartTwoHeading, run.report, style);
    run.progress.StepSpinner();
}

}  // namespace zebu
