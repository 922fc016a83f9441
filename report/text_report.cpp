#include "report/text_report.h"

#include "report/frames.h"
#include "report/title_block.h"
#include "text/format.h"

namespace zebu {

namespace {

constexpr int kSecondColumn = 22;
constexpr int kThirdColumn = 42;
constexpr int kBarColumn = 76;

}  // namespace

void UndialableRows::WriteUndialableEntry(std::string_view node) {
    ++column_counter_;
    // The counter picks the place: the first address opens the row with the bar and tabs to column
    // 22, the second tabs to column 42, and the third is written as it stands.
    switch (column_counter_) {
        case 1:
            report_.Write(std::string_view(&bar_, 1));
            report_.Write(node);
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
            // The fourth is trimmed and tabbed back from the bar, so a 12-character address starts
            // in column 64 and ends in 75; the row is then closed and the counter goes back to 0.
            std::string_view last = TrimRight(node);
            report_.TabToColumn(kBarColumn - static_cast<int>(last.size()));
            report_.Write(last);
            report_.TabToColumn(kBarColumn);
            report_.WriteLine(std::string_view(&bar_, 1));
            column_counter_ = 0;
        }
    }
}

void UndialableRows::Finish() {
    // With no row open nothing is written, so a second call adds nothing.
    if (column_counter_ == 0) return;
    report_.TabToColumn(kBarColumn);
    report_.WriteLine(std::string_view(&bar_, 1));
    column_counter_ = 0;
}

void TextReportWriter::Frame(int number) const {
    WriteFrame(number, report_, settings_.Style);
}

void TextReportWriter::Title(const TitleFacts& title) {
    WriteTitleBlock(report_, title, settings_.Style);
}

void TextReportWriter::WriteTotalsAndClose(const RowText* totals) {
    // A null totals row means the part had no records, and the no-records frame takes the place of
    // the separator and row.
    if (totals != nullptr) {
        Frame(frame::kTotalsSeparator);
        report_.WriteLine(totals->Text);
    } else {
        Frame(frame::kNoRecords);
    }
    Frame(frame::kClosing);
    report_.EndLine();
}

void TextReportWriter::PartOneEnd(const PartOneTotalsFacts* totals) {
    WriteTotalsAndClose(totals != nullptr ? &totals->Row : nullptr);
    Frame(frame::kPartTwoHeading);
}

void TextReportWriter::PartTwoEnd(const PartTwoTotalsFacts* totals) {
    WriteTotalsAndClose(totals != nullptr ? &totals->Row : nullptr);
}

void TextReportWriter::PartThreeBegin(bool has_rows) {
    Frame(frame::kPartThreeHeading);
    if (!has_rows) Frame(frame::kNoCosts);
}

void TextReportWriter::CostRow(const CostRowFacts& row) {
    for (const std::string& line : row.Lines) report_.WriteLine(line);
}

void TextReportWriter::PartThreeEnd() {
    Frame(frame::kClosing);
    report_.EndLine();
}

void TextReportWriter::PartFourBegin(bool has_records) {
    Frame(frame::kPartFourHeading);
    if (!has_records) Frame(frame::kNoRecords);
    undialable_rows_.emplace(report_, settings_.BarText);
}

void TextReportWriter::UndialableNode(std::string_view node) {
    undialable_rows_->WriteUndialableEntry(node);
}

void TextReportWriter::PartFourEnd() {
    undialable_rows_->Finish();
    undialable_rows_.reset();
    Frame(frame::kClosing);
    report_.EndLine();
}

void TextReportWriter::Summary(const SummaryFacts&, const SummaryText& text) {
    Frame(frame::kPartFiveHeading);
    for (const std::string& line : text.Lines) report_.WriteLine(line);
}

}  // namespace zebu
