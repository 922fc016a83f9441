// The report as one stream of facts: the title block's facts, the rows and TOTALS rows of Parts I
// to IV and the summary of Part V, in report order. Every output of a run (the text report, the
// data file, the web page, the data for scripts) is a sink of this stream, so no output works out
// a figure again and no two can disagree. A row's facts carry its text as the report lays it out,
// made once where the row is made.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "report/report_run.h"
#include "scan/cost_lines.h"
#include "scan/scanner_state.h"
#include "scan/work_files.h"
#include "settings/civil_date.h"
#include "settings/run_settings.h"

namespace zebu {

// The system-name line of the title block.
enum class SystemNameLine {
    Empty,  // no name configured: an empty line
    Name,   // the configured name, centred
    None,   // a field without its end mark: no line at all
};

struct TitleFacts {
    std::string LogTitle;           // the first log's name as typed, "+N" for further logs
    std::vector<std::string> Logs;  // every log read, as typed
    std::string_view Version;       // "1.01e"
    SystemNameLine NameLine = SystemNameLine::Empty;
    std::string SystemName;   // code page 437, when NameLine is Name
    std::string PeriodStart;  // "Thu 04 Jul 91 00:02:11", or "NO START TIME"
    std::string PeriodEnd;    // the last date line's date and the last "+" line's time
    std::string PeriodText;   // "From <start>  to  <end>", as the title block shows it
    // The dates of the first and the last day section read; none without a readable header.
    std::optional<CivilDate> FirstDay;
    std::optional<CivilDate> LastDay;
    // The period asked for (FROM= and TO=); none for an open end.
    std::optional<CivilDate> From;
    std::optional<CivilDate> To;
};

// The report's text of a row, and whether a figure did not fit its template there (the row then
// holds "%" and the whole number, and is longer than 76 columns) or the row broke over lines.
struct RowText {
    std::string_view Text;
    bool Overflowed = false;
};

// What a node group's row shows besides its counters.
struct GroupFigures {
    int64_t Bytes = 0;     // bytes out + bytes in
    int64_t Seconds = 0;   // seconds out + seconds in
    int64_t Cps = 0;       // bytes / seconds, remainder dropped, when both are above 0
    float Minutes = 0.0f;  // seconds / 60, under the same condition
};

// Minutes and seconds of one transfer, from its bytes and rate; both 0 when the rate is 0.
struct TransferFigures {
    float Minutes = 0.0f;
    int64_t Seconds = 0;
};

// Part I: one node group, and the TOTALS row.
struct NodeRowFacts {
    std::string_view Node;  // 15 characters
    const SessionTally& Group;
    const GroupFigures& Figures;
    RowText Row;
};
struct PartOneTotalsFacts {
    const PartOneTotals& Totals;
    RowText Row;
};

// Part II: one file transfer; after a node's last transfer, the sums of that node's transfers;
// the TOTALS row.
struct TransferRowFacts {
    const TransferRecord& Record;
    const TransferFigures& Figures;
    RowText Row;
};
struct NodeTransfersFacts {
    std::string_view Node;
    int64_t Transfers = 0;
    int64_t BytesOut = 0;
    int64_t BytesIn = 0;
};
struct PartTwoTotalsFacts {
    const PartTwoTotals& Totals;
    RowText Row;
};

// Part III: one cost row as the report holds it (one line, or more where the layout broke), and
// its values where the run kept them (a run that writes the page or the data does).
struct CostRowFacts {
    std::span<const std::string> Lines;
    const CostValues* Values;  // none when the run kept no values
    bool Overflowed() const {
        return Lines.size() > 1 || (Values != nullptr && !Values->KeptLayout);
    }
};

// Part V: the summary, and its lines as the report lays them out (the closing line last).
struct SummaryFacts {
    std::array<int64_t, kSpeedClasses> CallerSpeedCounts{};  // 1200, 2400, ... 28800, Other
    int64_t TotalCallers = 0;
    int64_t RejectedCallers = 0;
    int64_t MessageBytes = 0;
    int64_t FileBytes = 0;
    int64_t TotalBytes = 0;
    float MessageHours = 0.0f;
    float FileHours = 0.0f;
    float TotalHours = 0.0f;
    float TotalSessionCost = 0.0f;
    int64_t UnsuccessfulAttempts = 0;
};
struct SummaryText {
    const std::vector<std::string>& Lines;
    bool Overflowed = false;
};

// A writer of the report's facts. Each part begins (with or without records), gives its rows and
// ends, in report order; a part without records has no rows and no totals.
class ReportFactSink {
  public:
    virtual ~ReportFactSink() = default;

    virtual void Title(const TitleFacts&) {}
    virtual void Activity(const ActivityTables&) {}

    virtual void PartOneBegin(bool /*has_records*/) {}
    virtual void NodeRow(const NodeRowFacts&) {}
    virtual void PartOneEnd(const PartOneTotalsFacts* /*totals*/) {}

    virtual void PartTwoBegin(bool /*has_records*/) {}
    virtual void TransferRow(const TransferRowFacts&) {}
    virtual void NodeTransfers(const NodeTransfersFacts&) {}
    virtual void PartTwoEnd(const PartTwoTotalsFacts* /*totals*/) {}

    virtual void PartThreeBegin(bool /*has_rows*/) {}
    virtual void CostRow(const CostRowFacts&) {}
    virtual void PartThreeEnd() {}

    virtual void PartFourBegin(bool /*has_records*/) {}
    virtual void UndialableNode(std::string_view /*node*/) {}
    virtual void PartFourEnd() {}

    virtual void Summary(const SummaryFacts&, const SummaryText&) {}

    // True for a writer that reads the report's text of a row (RowText::Text, a cost row's lines)
    // only where the row overflowed. The writers on a thread of their own are then handed the
    // other rows with their texts left empty, which spares a copy of 76 bytes or more a row.
    virtual bool ReadsOnlyOverflowedRowTexts() const { return false; }
};

// Hands every fact to each of its sinks, in the order given.
class FactFanOut : public ReportFactSink {
  public:
    FactFanOut() = default;
    FactFanOut(std::initializer_list<ReportFactSink*> sinks) : sinks_(sinks) {}
    void Add(ReportFactSink& sink) { sinks_.push_back(&sink); }

    void Title(const TitleFacts& f) override { Each(&ReportFactSink::Title, f); }
    void Activity(const ActivityTables& f) override { Each(&ReportFactSink::Activity, f); }
    void PartOneBegin(bool has) override { Each(&ReportFactSink::PartOneBegin, has); }
    void NodeRow(const NodeRowFacts& f) override { Each(&ReportFactSink::NodeRow, f); }
    void PartOneEnd(const PartOneTotalsFacts* f) override { Each(&ReportFactSink::PartOneEnd, f); }
    void PartTwoBegin(bool has) override { Each(&ReportFactSink::PartTwoBegin, has); }
    void TransferRow(const TransferRowFacts& f) override { Each(&ReportFactSink::TransferRow, f); }
    void NodeTransfers(const NodeTransfersFacts& f) override {
        Each(&ReportFactSink::NodeTransfers, f);
    }
    void PartTwoEnd(const PartTwoTotalsFacts* f) override { Each(&ReportFactSink::PartTwoEnd, f); }
    void PartThreeBegin(bool has) override { Each(&ReportFactSink::PartThreeBegin, has); }
    void CostRow(const CostRowFacts& f) override { Each(&ReportFactSink::CostRow, f); }
    void PartThreeEnd() override {
        for (ReportFactSink* sink : sinks_) sink->PartThreeEnd();
    }
    void PartFourBegin(bool has) override { Each(&ReportFactSink::PartFourBegin, has); }
    void UndialableNode(std::string_view node) override {
        Each(&ReportFactSink::UndialableNode, node);
    }
    void PartFourEnd() override {
        for (ReportFactSink* sink : sinks_) sink->PartFourEnd();
    }
    void Summary(const SummaryFacts& f, const SummaryText& text) override {
        for (ReportFactSink* sink : sinks_) sink->Summary(f, text);
    }

  private:
    template <typename Fact>
    void Each(void (ReportFactSink::*handle)(Fact), std::type_identity_t<Fact> fact) {
        for (ReportFactSink* sink : sinks_) (sink->*handle)(fact);
    }

    std::vector<ReportFactSink*> sinks_;
};

}  // namespace zebu
