// The rows of the text report as it lays them out: the templates of every figure column, the
// rows of Parts I and II with their TOTALS rows, and the summary lines of Part V. Each row is made
// once, where its figures are made, and travels with them as a fact.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_facts.h"
#include "text/format.h"

namespace zebu {

// The digit template of each figure column. The page shows its figures through the same ones.
namespace part_one_row {
inline constexpr NumberTemplate kCallsOut("####");
inline constexpr NumberTemplate kConnects("###");
inline constexpr NumberTemplate kCallsIn("###");
}  // namespace part_one_row
namespace part_one_totals {
inline constexpr NumberTemplate kCallsOut("####");
inline constexpr NumberTemplate kConnects("####");
inline constexpr NumberTemplate kCallsIn("###");
}  // namespace part_one_totals
// Columns 37 to 75 of every row of Parts I and II: bytes out and in, the rate (CPS), the minutes.
namespace byte_columns {
inline constexpr NumberTemplate kBytes("###,###,###");
inline constexpr NumberTemplate kRate("####");
inline constexpr NumberTemplate kRowMinutes("###.#");
inline constexpr NumberTemplate kTotalsMinutes("####.#");
}  // namespace byte_columns
namespace summary_field {
inline constexpr NumberTemplate kCallers("####");
inline constexpr NumberTemplate kBytes("###,###,###");
inline constexpr NumberTemplate kHours("###.#");
inline constexpr NumberTemplate kCost("$####.##");
inline constexpr NumberTemplate kAttempts("#####");
}  // namespace summary_field

// Builds a row piece by piece and notes whether one of its figures did not fit its template (the
// texts of the row, which may hold anything, are not looked at).
class RowBuilder {
  public:
    explicit RowBuilder(std::string& row) : row_(row) {}
    void Text(std::string_view text) { row_ += text; }
    void Text(char c) { row_ += c; }
    template <typename Value>
    void Field(const NumberTemplate& pattern, Value value) {
        size_t start = row_.size();
        pattern.AppendTo(row_, value);
        if (IsOverflowField(std::string_view(row_).substr(start))) overflowed_ = true;
    }
    bool Overflowed() const { return overflowed_; }

  private:
    std::string& row_;
    bool overflowed_ = false;
};

// The 76-column row of a node group, appended to `row`; true when a figure overflowed.
bool AppendSessionRow(std::string& row, std::string_view node, const SessionTally& group,
                      const GroupFigures& figures, char bar);
std::string SessionRow(std::string_view node, const SessionTally& group,
                       const GroupFigures& figures, char bar);
bool AppendPartOneTotalsRow(std::string& row, const PartOneTotals& totals, char bar);
std::string PartOneTotalsRow(const PartOneTotals& totals, char bar);

// The 76-column row of a transfer; true when a figure overflowed.
bool AppendTransferRow(std::string& row, const TransferRecord& record, float minutes, char bar);
std::string TransferRow(const TransferRecord& record, float minutes, char bar);
bool AppendPartTwoTotalsRow(std::string& row, const PartTwoTotals& totals, char bar);
std::string PartTwoTotalsRow(const PartTwoTotals& totals, char bar);

// The figures of the byte columns of a row of Parts I or II as the row shows them, each without
// the blanks that pad it: what a writer that shows the report's figures elsewhere writes. None for
// a row that did not keep its layout (an overflowed figure, a row of another width).
struct ByteColumnTexts {
    std::string_view BytesOut;
    std::string_view BytesIn;
    std::string_view Rate;
    std::string_view Minutes;
};
std::optional<ByteColumnTexts> ByteColumnsOfRow(const RowText& row);

// The twenty summary lines after the Part V heading and the report's closing line; `overflowed`
// (when given) tells whether a figure did not fit its template.
std::vector<std::string> SummaryLines(const SummaryFacts& summary, BoxStyle style, char bar,
                                      bool* overflowed = nullptr);

}  // namespace zebu
