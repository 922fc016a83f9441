// The report's facts as a writer receives them: in report order, each row with its report text
// and whether its layout held, Part II's sums per node, Part III's rows with their values.
#include "report/report_facts.h"

#include <gtest/gtest.h>

#include "report/report_harness.h"

namespace zebu {
namespace {

using report_test::ReadBytes;
using report_test::ReportHarness;
using report_test::ScratchDirectory;
using report_test::SplitCrLf;

// Notes the texts and figures of the facts it is given.
struct FactRecorder : ReportFactSink {
    std::vector<std::string> texts;      // every row's report text, in the order given
    std::vector<bool> overflowed;        // of the same rows
    std::vector<std::string> node_sums;  // "node transfers out in"
    std::vector<const CostValues*> cost_values;
    std::vector<CostValues> costs;

    void Row(const RowText& row) {
        texts.emplace_back(row.Text);
        overflowed.push_back(row.Overflowed);
    }
    void NodeRow(const NodeRowFacts& f) override { Row(f.Row); }
    void PartOneEnd(const PartOneTotalsFacts* f) override {
        if (f != nullptr) Row(f->Row);
    }
    void TransferRow(const TransferRowFacts& f) override { Row(f.Row); }
    void NodeTransfers(const NodeTransfersFacts& f) override {
        node_sums.push_back(std::string(TrimRight(f.Node)) + " " + std::to_string(f.Transfers) +
                            " " + std::to_string(f.BytesOut) + " " + std::to_string(f.BytesIn));
    }
    void PartTwoEnd(const PartTwoTotalsFacts* f) override {
        if (f != nullptr) Row(f->Row);
    }
    void CostRow(const CostRowFacts& f) override {
        std::string text;
        for (const std::string& line : f.Lines) text += (text.empty() ? "" : "\r\n") + line;
        texts.push_back(text);
        overflowed.push_back(f.Overflowed());
        if (f.Values != nullptr) costs.push_back(*f.Values);
    }
    void Summary(const SummaryFacts&, const SummaryText& text) override {
        for (const std::string& line : text.Lines) {
            texts.push_back(line);
            overflowed.push_back(text.Overflowed);
        }
    }
};

const std::vector<std::string> kSessions = {
    "2:250/1        , 1 , 1 , 0 , 61440 , 30720 , 60 , 30 ",
    "1:105/7        , 10000 , 1 , 1 , 2048 , 10240 , 4 , 12 ",
};
const std::vector<std::string> kTransfers = {
    "2:250/1        ,NODELIST.Z12, 0 , 184320 , 1536 ",
    "1:105/7        ,ZEBU101E.ZIP, 102400 , 0 , 1600 ",
    "1:105/7        ,FILES.BBS   , 300 , 20 , 0 ",
};

// Every row text a writer is given is the report's line (or lines) as it stands, in the same
// order; a row whose figures overflowed says so, the others do not.
TEST(ReportFacts, RowsCarryTheirReportTextInReportOrder) {
    ScratchDirectory dir;
    ReportHarness h;
    h.UsePlainStyle();
    h.WriteWorkFiles(kSessions, kTransfers, {}, {"|2:250/1        06 Jul 91"});
    FactRecorder facts;
    h.Run(kReportFile, {&facts});

    const std::string report = ReadBytes(kReportFile);
    size_t at = 0;
    for (const std::string& text : facts.texts) {
        size_t found = report.find("\r\n" + text + "\r\n", at);
        ASSERT_NE(found, std::string::npos) << text;
        at = found + 2;
    }
    ASSERT_EQ(facts.overflowed.size(), 2u + 1 + 3 + 1 + 1 + 21);
    const std::vector<bool> rows_overflowed(facts.overflowed.begin(), facts.overflowed.begin() + 8);
    // 10000 calls out overflow their row and the TOTALS row; the summary's figures all fit.
    EXPECT_EQ(rows_overflowed,
              (std::vector<bool>{true, false, true, false, false, false, false, false}));
    EXPECT_FALSE(facts.overflowed.back());
}

TEST(ReportFacts, TransfersAreSummedPerNode) {
    ScratchDirectory dir;
    ReportHarness h;
    h.WriteWorkFiles({}, kTransfers, {}, {});
    FactRecorder facts;
    h.Run(kReportFile, {&facts});
    EXPECT_EQ(facts.node_sums,
              (std::vector<std::string>{"1:105/7 2 102700 20", "2:250/1 1 0 184320"}));
}

// Cost rows as a run that writes the data keeps them: one that fits its layout, one whose date
// breaks it over two lines, one whose minutes overflow.
const std::vector<CostValues> kCostRowValues = {
    {"2:250/1        ", "06 Jul 91", "14:02:11", 0, 2, 30, 0.25f, true},
    {"1:105/7        ", "012345678901", "18:40:03", 0, 12, 5, 1.25f, false},
    {"3:633/260      ", "07 Jul 91", "00:00:01", 0, 12345, 5, 300.0f, false},
};

// With the values kept, each cost row comes with its own values, also a row that its layout
// broke over two lines.
TEST(ReportFacts, CostRowsComeWithTheirValues) {
    ScratchDirectory dir;
    ReportHarness h;
    const std::vector<CostValues>& values = kCostRowValues;
    h.WriteWorkFiles({}, {}, {}, h.CostRowsWithValues(values));
    FactRecorder facts;
    h.Run(kReportFile, {&facts});

    ASSERT_EQ(facts.costs.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(facts.costs[i].Node, values[i].Node);
        EXPECT_EQ(facts.costs[i].Minutes, values[i].Minutes);
        EXPECT_EQ(facts.overflowed[i], !values[i].KeptLayout);
    }
    EXPECT_EQ(std::count(facts.texts[1].begin(), facts.texts[1].end(), '\n'), 1);
    // The report holds the rows as the scan wrote them.
    std::vector<std::string> report = SplitCrLf(ReadBytes(kReportFile));
    std::vector<std::string> rows = SplitCrLf(ReadBytes("rows"));
    EXPECT_NE(std::search(report.begin(), report.end(), rows.begin(), rows.end()), report.end());
}

// The rows of Part III are read ahead on a thread of their own: a values file cut short fails
// the part where it ends, naming the file, after the rows before it were given.
TEST(ReportFacts, AValuesFileCutShortFailsThePartAfterTheRowsBeforeIt) {
    ScratchDirectory dir;
    ReportHarness h;
    h.WriteWorkFiles({}, {}, {}, h.CostRowsWithValues(kCostRowValues));
    const std::string kept = ReadBytes(kCostValuesWorkFile);
    report_test::WriteBytes(kCostValuesWorkFile, kept.substr(0, kept.find('\n') + 1));
    FactRecorder facts;
    try {
        h.Run(kReportFile, {&facts});
        ADD_FAILURE() << "the part ended well";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Number(), failure::kInputPastEnd);
        EXPECT_EQ(failure.Path(), kCostValuesWorkFile);
    }
    ASSERT_EQ(facts.costs.size(), 1u);
    EXPECT_EQ(facts.costs[0].Node, kCostRowValues[0].Node);
}

}  // namespace
}  // namespace zebu
