// The web page (HTML=): one self-contained UTF-8 file written from the report's facts as they
// come. Its style is inline, it needs no script and loads nothing, and it reads from a phone to
// a wide screen, in light and dark, and on paper. The title block's facts, the five parts as
// tables with the report's figures, the activity per day and per hour, and charts drawn as
// inline SVG. Only bounded summaries are held (the top nodes, the day and hour tables): the rows
// of the parts go to the file as they come.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/report_facts.h"
#include "text/text_file.h"
#include "web/web_output.h"

namespace zebu {

// The nodes with the largest sums of two figures (out and in), the first given first among
// equal sums; a node whose sum is not above 0 has nothing to draw and is not kept.
class TopNodes {
  public:
    static constexpr size_t kKept = 15;

    struct Node {
        std::string Name;  // code page 437, trailing blanks removed
        int64_t Out = 0;
        int64_t In = 0;
    };

    void Offer(std::string_view name, int64_t out, int64_t in);
    const std::vector<Node>& Nodes() const { return nodes_; }

  private:
    std::vector<Node> nodes_;  // largest sum first, at most kKept
};

class HtmlPage : public ReportFactSink {
  public:
    // `file` is open for writing; the page is complete once the summary has been given.
    explicit HtmlPage(TextWriter& file) : out_(file) {}

    void Title(const TitleFacts& title) override;
    void Activity(const ActivityTables& activity) override { activity_ = activity; }

    void PartOneBegin(bool has_records) override;
    void NodeRow(const NodeRowFacts& row) override;
    void PartOneEnd(const PartOneTotalsFacts* totals) override;

    void PartTwoBegin(bool has_records) override;
    void TransferRow(const TransferRowFacts& row) override;
    void NodeTransfers(const NodeTransfersFacts& node) override;
    void PartTwoEnd(const PartTwoTotalsFacts* totals) override;

    void PartThreeBegin(bool has_rows) override;
    void CostRow(const CostRowFacts& row) override;
    void PartThreeEnd() override;

    void PartFourBegin(bool has_records) override;
    void UndialableNode(std::string_view node) override;
    void PartFourEnd() override;

    void Summary(const SummaryFacts& summary, const SummaryText& text) override;

    // The page shows no row's text, but takes a transfer row's figures from it.
    bool ReadsOnlyOverflowedRowTexts() const override { return false; }

  private:
    std::string& Page() { return out_.text; }
    void Markup(std::string_view html) { out_.text += html; }
    void Text(std::string_view cp437);
    // A section of the page with its heading "<id>-h".
    void SectionBegin(std::string_view id, std::string_view heading);
    // A table of class <id> that scrolls on its own, labelled by the heading "<id>-h", up to its
    // first row.
    void TableBegin(std::string_view id, std::string_view table_head);
    void TableEnd();
    void NoRecords(std::string_view text);
    void RowHeader(std::string_view cp437);
    template <typename Value>
    void FigureCell(const NumberTemplate& pattern, Value value);
    void GroupedCell(int64_t value);
    void TextCell(std::string_view cp437);
    // The byte columns of the rows of Parts I and II (bytes out and in, the rate, the minutes),
    // and the row's end.
    void ByteCells(int64_t out, int64_t in, int64_t rate, const NumberTemplate& minutes_pattern,
                   float minutes);
    void RowEnd();
    // The rows built in place; false, with nothing written, where a figure is too wide for its
    // template, and the row is then written the ordinary way.
    bool NodeRowInPlace(const NodeRowFacts& facts);
    bool TransferRowInPlace(const TransferRowFacts& facts);
    bool CostRowInPlace(const CostValues& values);
    bool EndRowInPlace(RowInPlace& row);
    void ActivityRow(std::string_view label, const ActivityCounts& counts);
    void ActivitySection();
    void Charts(const SummaryFacts& summary);

    GrowingFile out_;
    ActivityTables activity_;
    TopNodes message_bytes_;
    TopNodes calls_;
    TopNodes file_bytes_;
    bool rows_open_ = false;  // the part being written has its table or list open
};

}  // namespace zebu
