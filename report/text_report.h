// The text report ZEBURpt.Txt written from the report's facts: the title block, the framed
// headings and closing lines of the parts, the rows as the facts lay them out, Part IV's rows of
// four addresses and the summary.
#pragma once

#include <optional>
#include <string>

#include "report/report_facts.h"
#include "settings/run_settings.h"
#include "text/text_file.h"

namespace zebu {

// Lays out address rows: three 15-character addresses from columns 2, 22 and 42, the fourth
// without its trailing blanks ending in column 75, the bar in columns 1 and 76.
class UndialableRows {
  public:
    UndialableRows(TextWriter& report, char bar) : report_(report), bar_(bar) {}

    // Writes one address at the place the column counter gives.
    void WriteUndialableEntry(std::string_view node);
    // Closes a row that holds fewer than four addresses.
    void Finish();

  private:
    TextWriter& report_;
    char bar_;
    int column_counter_ = 0;  // addresses already on the open row; 0 when none is open
};

class TextReportWriter : public ReportFactSink {
  public:
    // `report` is open for writing; the run's settings give the line style and the bar.
    TextReportWriter(TextWriter& report, const RunSettings& settings)
        : report_(report), settings_(settings) {}

    void Title(const TitleFacts& title) override;

    void NodeRow(const NodeRowFacts& row) override { report_.WriteLine(row.Row.Text); }
    void PartOneEnd(const PartOneTotalsFacts* totals) override;

    void TransferRow(const TransferRowFacts& row) override { report_.WriteLine(row.Row.Text); }
    void PartTwoEnd(const PartTwoTotalsFacts* totals) override;

    void PartThreeBegin(bool has_rows) override;
    void CostRow(const CostRowFacts& row) override;
    void PartThreeEnd() override;

    void PartFourBegin(bool has_records) override;
    void UndialableNode(std::string_view node) override;
    void PartFourEnd() override;

    void Summary(const SummaryFacts& summary, const SummaryText& text) override;

  private:
    // The TOTALS row between its separator and the closing line, or the no-records row.
    void WriteTotalsAndClose(const RowText* totals);
    void Frame(int number) const;

    TextWriter& report_;
    const RunSettings& settings_;
    std::optional<UndialableRows> undialable_rows_;
};

}  // namespace zebu
