// Writers of the report's facts that work beside the thread that builds the report, each on a
// thread of its own: that thread hands each fact over as a copy and goes on, so that the page and
// the data for scripts add little to the time of a run on a machine with cores to spare. The
// copies go over in batches, which every writer's thread reads; a few batches in turn, so the
// memory stays bounded however many rows there are. A row's text goes over only where one of the
// writers reads it (ReadsOnlyOverflowedRowTexts).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "report/report_facts.h"
#include "report/sorted_records.h"

namespace zebu {

class FactThread : public ReportFactSink {
  public:
    // Starts a thread for each of `writers`; every fact given to this object goes to each
    // writer, in order, on its thread.
    explicit FactThread(std::vector<ReportFactSink*> writers);
    FactThread(const FactThread&) = delete;
    FactThread& operator=(const FactThread&) = delete;
    ~FactThread() override;  // stops the threads; facts not yet written are dropped

    // Waits until every fact given has been written. A failure of a writer on its thread is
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

    // The facts a batch holds, and the batches in flight: the writers are at most this far behind.
    // Large batches, as between the reading threads of the parts, so that the writers' threads
    // are seldom woken; one more in flight, for a writer that lags behind the other.
    static constexpr size_t kBatchFacts = batched::kItemsPerBatch;
    static constexpr size_t kBatches = batched::kBatchesInFlight + 1;

  private:
    // Hands the batch being filled over once it is full (or `now`), and takes the next one to
    // fill, once every writer has written what that batch held before.
    void HandOver(bool now = false);
    void Run(size_t writer);
    uint64_t WrittenByAll() const;  // batches every writer has written

    const std::vector<ReportFactSink*> writers_;
    const bool all_texts_;  // a writer reads the texts of rows that did not overflow
    std::vector<std::unique_ptr<Batch>> batches_;  // filled in turn: batch n in n % kBatches
    Batch* filling_;                               // the producer's: batch number `handed_`

    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t handed_ = 0;           // batches handed over so far
    std::vector<uint64_t> written_;  // of them, written by each writer
    bool stopping_ = false;         // the threads are to end
    std::exception_ptr failure_;    // the first failure of a writer; the rest is not written
    std::vector<std::thread> threads_;  // one for each writer
};

}  // namespace zebu
