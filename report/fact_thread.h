// Writers of the report's facts that work on a thread of their own: the thread that builds the
// report hands each fact over as a copy and goes on, so that the page and the data for scripts
// add little to the time of a run on a machine with a core to spare. The copies go over in
// batches, two at a time at most, so the memory stays bounded however many rows there are. A
// row's text goes over only where one of the writers reads it (ReadsOnlyOverflowedRowTexts).
#pragma once

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "report/report_facts.h"

namespace zebu {

class FactThread : public ReportFactSink {
  public:
    // Starts the thread; every fact given to this object goes to `writers`, in order, there.
    explicit FactThread(std::vector<ReportFactSink*> writers);
    FactThread(const FactThread&) = delete;
    FactThread& operator=(const FactThread&) = delete;
    ~FactThread() override;  // stops the thread; facts not yet written are dropped

    // Waits until every fact given has been written. A failure of a writer on the thread is
    // thrown here, and by the next fact given after it.
    void Finish();

    void Title(const TitleFacts& title) override;
    void Activity(const ActivityTables& activity) override;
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

    struct Batch;  // copies of facts, in the order given

  private:
    // Hands the batch being filled over once it is full (or `now`), after the thread has written
    // the one before.
    void HandOver(bool now = false);
    void Run();

    std::vector<ReportFactSink*> writers_;
    const bool all_texts_;            // a writer reads the texts of rows that did not overflow
    std::unique_ptr<Batch> filling_;  // the producer's
    std::unique_ptr<Batch> handed_;   // the thread's, while `busy_`

    std::mutex mutex_;
    std::condition_variable changed_;
    bool busy_ = false;           // `handed_` waits to be written or is being written
    bool stopping_ = false;       // the thread is to end
    std::exception_ptr failure_;  // the first failure of a writer; the rest is not written
    std::thread thread_;
};

}  // namespace zebu
