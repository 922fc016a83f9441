// The data for scripts (JSON=): every figure of the report as JSON, written from the report's
// facts as they come, with the activity per day section and per hour that the text report does
// not have. The format is described in zebu(5); kJsonFormatVersion names its version.
#pragma once

#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "report/report_facts.h"
#include "text/text_file.h"
#include "web/web_output.h"

namespace zebu {

inline constexpr int kJsonFormatVersion = 1;

class JsonData : public ReportFactSink {
  public:
    // `file` is open for writing; the data is complete once the summary has been given.
    explicit JsonData(TextWriter& file) : out_(file) {}

    void Title(const TitleFacts& title) override;
    void Activity(const ActivityTables& activity) override;

    void PartOneBegin(bool has_records) override;
    void NodeRow(const NodeRowFacts& row) override;
    void PartOneEnd(const PartOneTotalsFacts* totals) override;

    void PartTwoBegin(bool has_records) override;
    void TransferRow(const TransferRowFacts& row) override;
    void PartTwoEnd(const PartTwoTotalsFacts* totals) override;

    void PartThreeBegin(bool has_rows) override;
    void CostRow(const CostRowFacts& row) override;
    void PartThreeEnd() override;

    void PartFourBegin(bool has_records) override;
    void UndialableNode(std::string_view node) override;
    void PartFourEnd() override;

    void Summary(const SummaryFacts& summary, const SummaryText& text) override;

    // The data holds the report's text of a row only where the row overflowed.
    bool ReadsOnlyOverflowedRowTexts() const override { return true; }

  private:
    std::string& Text() { return out_.text; }
    // A member "name": of the object being written, with the comma before all but the first.
    void Key(std::string_view name);
    void Begin(char bracket);
    void End(char bracket);
    // The next element of the array being written.
    void Element();
    void Member(std::string_view name, int64_t value);
    void Member(std::string_view name, float value);
    void TextMember(std::string_view name, std::string_view cp437);
    void NullMember(std::string_view name);
    void DateMember(std::string_view name, const std::optional<CivilDate>& date);
    // "text": the row as the report holds it, for a row whose layout did not hold.
    void ReportTextMember(const RowText& row);
    void Counts(const ActivityCounts& counts);
    // A part's object: the names of its columns, then its rows, each an array of its figures in
    // that order, with one element more, the report's text, where the row's layout broke.
    void PartBegin(std::string_view part, std::initializer_list<std::string_view> columns);
    // A row is built in place, where it never fails (no JSON number is too wide): after the
    // separator before it (Element), its first cell opens it.
    void RowInPlaceBegin(RowInPlace& cells, std::string_view first);
    void RowInPlaceEnd(RowInPlace& cells, bool layout_broke, std::string_view report_text);
    // The end of a part: its rows close, and with `totals_row` the TOTALS row follows as
    // "totals", the members that `members` writes and the report's text where the row's layout
    // broke, or null for a part without records.
    void PartEnd();
    template <typename Members>
    void PartEnd(const RowText* totals_row, Members members) {
        End(']');
        if (totals_row == nullptr) {
            NullMember("totals");
        } else {
            Key("totals");
            Begin('{');
            members();
            ReportTextMember(*totals_row);
            End('}');
        }
        End('}');
    }
    // The figures of a TOTALS row that Parts I and II share.
    void ByteTotals(int64_t bytes_out, int64_t bytes_in, int64_t seconds, int64_t cps,
                    float minutes);

    GrowingFile out_;
    int depth_ = 0;  // objects and arrays open
    // Per depth: no member or element written yet in the object or array open there.
    std::array<bool, 8> first_{};
};

}  // namespace zebu
