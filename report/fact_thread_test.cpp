// Facts given to writers on a thread of their own arrive there whole and in order, and a writer's
// failure comes back to the thread that builds the report.
#include "report/fact_thread.h"

#include <gtest/gtest.h>

#include <sstream>

#include "report/report_harness.h"

namespace zebu {
namespace {

using report_test::ReportHarness;
using report_test::ScratchDirectory;
using report_test::SplitCrLf;

// Writes down every fact it is given, with all it holds.
struct Transcript : ReportFactSink {
    std::ostringstream out;

    void Title(const TitleFacts& t) override {
        out << "title " << t.LogTitle << "|" << t.PeriodText << "|" << t.SystemName << "\n";
    }
    void Activity(const ActivityTables& a) override {
        out << "activity " << a.Days.size() << " " << a.Hours[5].Sessions << "\n";
    }
    void PartOneBegin(bool has) override { out << "1 begin " << has << "\n"; }
    void NodeRow(const NodeRowFacts& f) override {
        out << "node " << f.Node << " " << f.Group.CallsOut << " " << f.Group.MessageBytesIn << " "
            << f.Figures.Cps << " " << f.Figures.Minutes << " " << f.Row.Text << " "
            << f.Row.Overflowed << "\n";
    }
    void PartOneEnd(const PartOneTotalsFacts* f) override {
        out << "1 end " << (f ? f->Row.Text : "none") << "\n";
    }
    void PartTwoBegin(bool has) override { out << "2 begin " << has << "\n"; }
    void TransferRow(const TransferRowFacts& f) override {
        out << "file " << f.Record.NodeId << f.Record.FileNameField << " "
            << f.Record.Tally.FileBytesIn << " " << f.Figures.Minutes << " " << f.Row.Text << "\n";
    }
    void NodeTransfers(const NodeTransfersFacts& f) override {
        out << "sums " << f.Node << " " << f.Transfers << " " << f.BytesOut << "\n";
    }
    void PartTwoEnd(const PartTwoTotalsFacts* f) override {
        out << "2 end " << (f ? f->Row.Text : "none") << "\n";
    }
    void PartThreeBegin(bool has) override { out << "3 begin " << has << "\n"; }
    void CostRow(const CostRowFacts& f) override {
        out << "cost " << f.Lines.size() << " " << f.Lines[0] << " " << (f.Values != nullptr)
            << "\n";
    }
    void PartThreeEnd() override { out << "3 end\n"; }
    void PartFourBegin(bool has) override { out << "4 begin " << has << "\n"; }
    void UndialableNode(std::string_view node) override { out << "undialable " << node << "\n"; }
    void PartFourEnd() override { out << "4 end\n"; }
    void Summary(const SummaryFacts& s, const SummaryText& text) override {
        out << "summary " << s.TotalBytes << " " << text.Lines.size() << " " << text.Lines[5]
            << "\n";
    }
};

void WriteManyRecords(ReportHarness& h) {
    std::vector<std::string> sessions, transfers, undialable;
    for (int i = 0; i < 20000; ++i) {
        std::string node = "1:" + std::to_string(100 + i % 700) + "/" + std::to_string(i % 7);
        node.resize(15, ' ');
        sessions.push_back(node + ", 1 , 1 , 0 , " + std::to_string(i * 10) + " , 7 , 3 , 1 ");
        // Now and then a file too large for its column: the row overflows.
        const int64_t bytes = i % 500 == 7 ? 5000000000 + i : i;
        transfers.push_back(node + ",FILE" + std::to_string(i % 10) + ".ZIP   , 0 , " +
                            std::to_string(bytes) + " , 100 ");
        if (i % 100 == 0) undialable.push_back(node);
    }
    h.WriteWorkFiles(sessions, transfers, undialable,
                     {"|1:1/1          04 Jul 91", "|1:1/2          ", "   continued"});
    h.scan.Activity.Hours[5].Sessions = 9;
}

// The report of many records given to `direct` as it is made and to `behind` through the
// threads.
void GiveManyRecords(ReportFactSink& direct, std::vector<ReportFactSink*> behind) {
    ReportHarness h;
    WriteManyRecords(h);
    FactThread thread(std::move(behind));
    h.Run(kReportFile, {&direct, &thread});
    thread.Finish();
}

TEST(FactThread, WritersOnTheirThreadsGetEveryFactInOrder) {
    ScratchDirectory dir;
    Transcript direct, first, second;
    GiveManyRecords(direct, {&first, &second});
    EXPECT_GT(direct.out.str().size(), 300000u);
    EXPECT_EQ(first.out.str(), direct.out.str());
    EXPECT_EQ(second.out.str(), direct.out.str());
}

// A writer that reads the text of a row only where the row overflowed gets those texts whole.
TEST(FactThread, OverflowedRowsKeepTheirTexts) {
    struct OverflowedTexts : ReportFactSink {
        std::ostringstream out;

        void Text(const RowText& row) {
            if (row.Overflowed) out << row.Text << "\n";
        }
        void NodeRow(const NodeRowFacts& f) override { Text(f.Row); }
        void PartOneEnd(const PartOneTotalsFacts* f) override { Text(f->Row); }
        void TransferRow(const TransferRowFacts& f) override { Text(f.Row); }
        void PartTwoEnd(const PartTwoTotalsFacts* f) override { Text(f->Row); }
        void CostRow(const CostRowFacts& f) override {
            if (f.Overflowed()) {
                for (const std::string& line : f.Lines) out << line << "\n";
            }
        }
        bool ReadsOnlyOverflowedRowTexts() const override { return true; }
    };
    ScratchDirectory dir;
    OverflowedTexts direct, behind;
    GiveManyRecords(direct, {&behind});
    EXPECT_NE(direct.out.str().find("%5,000,000,007"), std::string::npos);
    EXPECT_NE(direct.out.str().find("   continued"), std::string::npos);
    EXPECT_EQ(behind.out.str(), direct.out.str());
}

// A writer that fails on its thread: the failure comes back to the report's thread, from a later
// fact or from Finish, and nothing more is written, by it or by the writer beside it.
TEST(FactThread, AWritersFailureComesBack) {
    struct Counting : ReportFactSink {
        int rows = 0;
        int fails_at = 0;  // never when 0
        void TransferRow(const TransferRowFacts&) override {
            if (++rows == fails_at) throw Failure(failure::kDiskFull, "page.html");
        }
    };
    ScratchDirectory dir;
    ReportHarness h;
    WriteManyRecords(h);
    Counting failing, beside;
    failing.fails_at = 1500;
    int number = report_test::FailureNumberOf([&] {
        FactThread thread({&failing, &beside});
        h.Run(kReportFile, {&thread});
        thread.Finish();
    });
    EXPECT_EQ(number, failure::kDiskFull);
    EXPECT_EQ(failing.rows, 1500);
    // The writer beside it goes no further than the batches handed over before the failure.
    EXPECT_LT(beside.rows, 1500 + FactThread::kBatches * FactThread::kBatchFacts);
}

}  // namespace
}  // namespace zebu
