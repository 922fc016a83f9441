#include "report/part_one.h"

#include "report/report_rows.h"
#include "report/sorted_records.h"
#include "scan/work_files.h"
#include "sort/sort_stage.h"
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

// Gives one node group to the writers (its row, and its data record with -D), takes a spinner
// step and adds it to the totals; a group whose counters sum to zero (the end sentinel's, for
// one) is left out.
void GiveNodeGroup(ReportRun& run, std::string& row, const std::string& node,
                   const SessionTally& group) {
    if (SessionCounterSum(group) == 0) return;
    GroupFigures figures = DeriveGroupFigures(group);
    row.clear();
    bool overflowed = AppendSessionRow(row, node, group, figures, run.settings.BarText);
    run.facts.NodeRow({node, group, figures, {row, overflowed}});
    run.progress.StepSpinner();
    AddToPartOneTotals(run.part_one, group, figures.Seconds);
}

// Sums the consecutive records of each node and gives the groups. The file is read to its end:
// a record that sorts after the end sentinel still counts, and the sentinel's own group, all
// zeros, never becomes a row. False when the copy read is not the sort's result
// (FollowedCopy::Confirm).
bool GiveNodeGroups(ReportRun& run, TextReader& sorted, FollowedCopy& copy) {
    SortedRecords<SessionRecord> records(
        sorted, [](TextReader& in, SessionRecord& record) { ReadSessionRecord(in, record); });
    SessionRecord group;
    std::string row;
    bool have_group = false;
    while (const SessionRecord* record = copy.Next(records)) {
        if (have_group && group.NodeId == record->NodeId) {
            AddTally(group.Tally, record->Tally);
            continue;
        }
        if (have_group) GiveNodeGroup(run, row, group.NodeId, group.Tally);
        group = *record;
        have_group = true;
    }
    if (!copy.Confirm()) return false;
    if (have_group) GiveNodeGroup(run, row, group.NodeId, group.Tally);
    return true;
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

bool BuildPartOne(ReportRun& run) {
    if (!run.scan.SessionRecordsWritten) {
        run.facts.PartOneBegin(false);
        run.facts.PartOneEnd(nullptr);
    } else {
        TextReader sorted;
        FollowedCopy copy(run.sort, kSortedSessionFile, sorted);
        CheckSortedSessionFile(run.console, run.sort);
        run.facts.PartOneBegin(true);
        if (!GiveNodeGroups(run, sorted, copy)) return false;
        FinishPartOneTotals(run.part_one);
        std::string row;
        bool overflowed = AppendPartOneTotalsRow(row, run.part_one, run.settings.BarText);
        PartOneTotalsFacts totals{run.part_one, {row, overflowed}};
        run.facts.PartOneEnd(&totals);
    }
    run.progress.StepSpinner();
    return true;
}

}  // namespace zebu
