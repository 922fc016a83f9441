/*
 * Carries every report fact from the thread building the report to each writer's thread. Each fact
 * is copied into the next slot of the batch being filled, and a full batch is handed over by
 * raising a count under the mutex. Each writer thread then replays that batch's messages through
 * Deliver, in order. Batches are reused in a ring of kBatches, and the producer waits before
 * refilling one until every writer has written it. The first exception a writer throws is kept,
 * stops all further writing, and is rethrown to the producer.
 */
#include "report/fact_thread.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

namespace zebu {

namespace {

// The facts as copies that own their texts. A batch keeps its copies from one use to the next,
// so a row copied over one of its own kind costs no memory of its own. The report's text of a row
// is kept beside its copy (Batch::texts), where it keeps its room whatever kind of fact comes
// there next.
struct PartBegin {
    // Parts 1 to 4; Deliver sends any number other than 1, 2 or 3 to PartFourBegin.
    int part;
    bool has_rows;
};
struct PartEnd {
    int part;
};
struct NodeRowCopy {
    std::string node;
    SessionTally group;
    GroupFigures figures;
    // The row's text lives in Batch::texts at the same index, so the flag is kept here as well,
    // for when that text was not copied.
    bool overflowed;
};
// The end of Part I or II, with its TOTALS row where it has one.
template <typename Totals>
struct PartEndCopy {
    bool has_totals;
    Totals totals;
    bool overflowed;

    // Copies the facts; gives the TOTALS row, whose text is kept beside the copy.
    template <typename Facts>
    const RowText* Take(const Facts* facts) {
        // Recording whether null was given lets Deliver pass null again; the totals keep whatever
        // stood there before.
        has_totals = facts != nullptr;
        if (facts == nullptr) return nullptr;
        totals = facts->Totals;
        overflowed = facts->Row.Overflowed;
        // The row is returned so that the caller copies its text into Batch::texts.
        return &facts->Row;
    }
};
using PartOneEndCopy = PartEndCopy<PartOneTotals>;
using PartTwoEndCopy = PartEndCopy<PartTwoTotals>;
struct TransferRowCopy {
    TransferRecord record;
    TransferFigures figures;
    bool overflowed;
};
struct NodeTransfersCopy {
    std::string node;
    NodeTransfersFacts sums;
};
struct CostRowCopy {
    std::vector<std::string> lines;
    // The lines vector only grows; line_count is how many of its strings this row uses, so a
    // 3-line row over an earlier 5-line copy leaves two old strings unseen.
    size_t line_count;
    CostValues values;
    bool has_values;
};
struct UndialableCopy {
    std::string node;
};
struct SummaryCopy {
    SummaryFacts summary;
    std::vector<std::string> lines;
    bool overflowed;
};

// The facts given once a run are large; they go over by pointer.
using Message =
    std::variant<std::unique_ptr<TitleFacts>, std::unique_ptr<ActivityTables>,
                 std::unique_ptr<SummaryCopy>, PartBegin, PartEnd, NodeRowCopy, PartOneEndCopy,
                 TransferRowCopy, NodeTransfersCopy, PartTwoEndCopy, CostRowCopy, UndialableCopy>;

// Gives one copied fact to a writer, with the row's text kept beside it.
struct Deliver {
    ReportFactSink& writer;
    std::string_view text;

    // type_identity_t leaves Fact to be deduced from the member pointer alone, so callers can
    // build the argument from a braced list.
    template <typename Fact>
    void Each(void (ReportFactSink::*handle)(Fact), std::type_identity_t<Fact> fact) const {
        (writer.*handle)(fact);
    }

    void operator()(const std::unique_ptr<TitleFacts>& title) const {
        Each(&ReportFactSink::Title, *title);
    }
    void operator()(const std::unique_ptr<ActivityTables>& activity) const {
        Each(&ReportFactSink::Activity, *activity);
    }
    void operator()(const std::unique_ptr<SummaryCopy>& s) const {
        // The summary's text travels in its own copy, not in Batch::texts.
        writer.Summary(s->summary, {s->lines, s->overflowed});
    }
    void operator()(const PartBegin& begin) const {
        switch (begin.part) {
            case 1:
                return Each(&ReportFactSink::PartOneBegin, begin.has_rows);
            case 2:
                return Each(&ReportFactSink::PartTwoBegin, begin.has_rows);
            case 3:
                return Each(&ReportFactSink::PartThreeBegin, begin.has_rows);
            default:
                return Each(&ReportFactSink::PartFourBegin, begin.has_rows);
        }
    }
    void operator()(const PartEnd& end) const {
        if (end.part == 3) {
            writer.PartThreeEnd();
        } else {
            writer.PartFourEnd();
        }
    }
    void operator()(const NodeRowCopy& r) const {
        Each(&ReportFactSink::NodeRow, {r.node, r.group, r.figures, {text, r.overflowed}});
    }
    void operator()(const PartOneEndCopy& e) const {
        // The facts are built for this call alone, pointing into the copy and the kept text.
        PartOneTotalsFacts totals{e.totals, {text, e.overflowed}};
        Each(&ReportFactSink::PartOneEnd, e.has_totals ? &totals : nullptr);
    }
    void operator()(const TransferRowCopy& r) const {
        Each(&ReportFactSink::TransferRow, {r.record, r.figures, {text, r.overflowed}});
    }
    void operator()(const NodeTransfersCopy& n) const {
        // The copy keeps no view of the caller's node, so the node is set again here to the copy's
        // own string.
        NodeTransfersFacts sums = n.sums;
        sums.Node = n.node;
        Each(&ReportFactSink::NodeTransfers, sums);
    }
    void operator()(const PartTwoEndCopy& e) const {
        PartTwoTotalsFacts totals{e.totals, {text, e.overflowed}};
        Each(&ReportFactSink::PartTwoEnd, e.has_totals ? &totals : nullptr);
    }
    void operator()(const CostRowCopy& r) const {
        Each(&ReportFactSink::CostRow,
             {{r.lines.data(), r.line_count}, r.has_values ? &r.values : nullptr});
    }
    void operator()(const UndialableCopy& u) const {
        Each(&ReportFactSink::UndialableNode, u.node);
    }
};

}  // namespace

struct FactThread::Batch {
    std::vector<Message> messages;
    // Next always grows this together with messages, so the two stay the same length.
    std::vector<std::string> texts;  // beside each message that is a row, the report's text
    // Messages used in this fill; slots past it keep old copies for reuse.
    size_t count = 0;

    // The next message, of kind T, made from the copy that stood there before where it can be.
    template <typename T>
    T& Next() {
        if (count == messages.size()) {
            messages.emplace_back(std::in_place_type<T>);
            texts.emplace_back();
        }
        Message& slot = messages[count++];
        // A slot of the same kind keeps its object, and with it the capacity of its strings; a
        // slot of another kind is replaced.
        if (!std::holds_alternative<T>(slot)) slot.emplace<T>();
        return std::get<T>(slot);
    }
    // Keeps the text of the row of the message just made, where the writers read it: every row's,
    // or only an overflowed row's.
    void TakeRowText(const RowText* row, bool all_texts) {
        std::string& text = texts[count - 1];
        // Texts not taken are cleared, so a writer reading only overflowed texts finds an empty
        // text on other rows.
        if (row != nullptr && (all_texts || row->Overflowed)) {
            text.assign(row->Text);
        } else {
            text.clear();
        }
    }
};

FactThread::FactThread(std::vector<ReportFactSink*> writers)
    : writers_(std::move(writers)),
      all_texts_(std::any_of(
          writers_.begin(), writers_.end(),
          [](const ReportFactSink* writer) { return !writer->ReadsOnlyOverflowedRowTexts(); })),
      written_(writers_.size(), 0) {
    for (size_t i = 0; i < kBatches; ++i) batches_.push_back(std::make_unique<Batch>());
    // Filling starts at batch 0, matching handed_ at 0.
    filling_ = batches_.front().get();
    for (size_t i = 0; i < writers_.size(); ++i) threads_.emplace_back(&FactThread::Run, this, i);
}

FactThread::~FactThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so a waiting thread cannot miss it between its check and its wait.
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

uint64_t FactThread::WrittenByAll() const {
    // With no writers the minimum is taken as handed_, so HandOver and Finish never wait.
    return written_.empty() ? handed_ : *std::min_element(written_.begin(), written_.end());
}

// The thread of one writer: it writes every batch handed over, in turn, as the others do.
void FactThread::Run(size_t writer) {
    std::unique_lock<std::mutex> lock(mutex_);
    uint64_t& written = written_[writer];
    for (;;) {
        changed_.wait(lock, [&] { return handed_ > written || stopping_; });
        // Reached only when stopping, with nothing left unwritten.
        if (handed_ == written) return;
        // The producer does not refill this slot until this writer's count passes it, so its
        // contents hold while the lock is released.
        const Batch& batch = *batches_[written % kBatches];
        // After a failure or a stop, the batch counts as written without being delivered, so the
        // producer's waits still end.
        const bool write = failure_ == nullptr && !stopping_;
        lock.unlock();
        std::exception_ptr failure;
        if (write) {
            try {
                for (size_t i = 0; i < batch.count; ++i) {
                    std::visit(Deliver{*writers_[writer], batch.texts[i]}, batch.messages[i]);
                }
            } catch (...) {
                failure = std::current_exception();
            }
        }
        lock.lock();
        // Only the first failure is kept.
        if (failure && !failure_) failure_ = failure;
        ++written;
        changed_.notify_all();
    }
}

void FactThread::HandOver(bool now) {
    // A batch that is not full stays with the producer, and no lock is taken.
    if (!now && filling_->count < kBatchFacts) return;
    std::unique_lock<std::mutex> lock(mutex_);
    // A failure stops the producer here: the fact just copied is never handed over.
    if (failure_) std::rethrow_exception(failure_);
    // With `now` and an empty batch nothing goes over; this happens when Finish follows a batch
    // that has just been handed over.
    if (filling_->count == 0) return;
    ++handed_;
    changed_.notify_all();
    // The next batch held batch number handed_ - kBatches, which every writer must have written.
    changed_.wait(lock, [&] { return WrittenByAll() + kBatches > handed_ || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    filling_ = batches_[handed_ % kBatches].get();
    // Only the count is reset; the old copies stay for reuse.
    filling_->count = 0;
}

void FactThread::Finish() {
    // Hands over the last, partly filled batch.
    HandOver(/*now=*/true);
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return WrittenByAll() == handed_ || failure_; });
    if (failure_) std::rethrow_exception(failure_);
}

void FactThread::Title(const TitleFacts& title) {
    // These go on the heap, a new object each time, so the variant stays small.
    filling_->Next<std::unique_ptr<TitleFacts>>() = std::make_unique<TitleFacts>(title);
    HandOver();
}

void FactThread::Activity(const ActivityTables& activity) {
    filling_->Next<std::unique_ptr<ActivityTables>>() = std::make_unique<ActivityTables>(activity);
    HandOver();
}

void FactThread::PartOneBegin(bool has_records) {
    filling_->Next<PartBegin>() = {1, has_records};
    HandOver();
}

void FactThread::NodeRow(const NodeRowFacts& row) {
    NodeRowCopy& copy = filling_->Next<NodeRowCopy>();
    copy.node.assign(row.Node);
    copy.group = row.Group;
    copy.figures = row.Figures;
    copy.overflowed = row.Row.Overflowed;
    // The text goes into the slot Next has just used, so this call must follow Next.
    filling_->TakeRowText(&row.Row, all_texts_);
    HandOver();
}

void FactThread::PartOneEnd(const PartOneTotalsFacts* totals) {
    filling_->TakeRowText(filling_->Next<PartOneEndCopy>().Take(totals), all_texts_);
    HandOver();
}

void FactThread::PartTwoBegin(bool has_records) {
    filling_->Next<PartBegin>() = {2, has_records};
    HandOver();
}

void FactThread::TransferRow(const TransferRowFacts& row) {
    TransferRowCopy& copy = filling_->Next<TransferRowCopy>();
    copy.record = row.Record;
    copy.figures = row.Figures;
    copy.overflowed = row.Row.Overflowed;
    filling_->TakeRowText(&row.Row, all_texts_);
    HandOver();
}

void FactThread::NodeTransfers(const NodeTransfersFacts& node) {
    NodeTransfersCopy& copy = filling_->Next<NodeTransfersCopy>();
    copy.node.assign(node.Node);
    copy.sums = node;
    // The caller's view of the node is not kept.
    copy.sums.Node = {};
    HandOver();
}

void FactThread::PartTwoEnd(const PartTwoTotalsFacts* totals) {
    filling_->TakeRowText(filling_->Next<PartTwoEndCopy>().Take(totals), all_texts_);
    HandOver();
}

void FactThread::PartThreeBegin(bool has_rows) {
    filling_->Next<PartBegin>() = {3, has_rows};
    HandOver();
}

void FactThread::CostRow(const CostRowFacts& row) {
    CostRowCopy& copy = filling_->Next<CostRowCopy>();
    if (copy.lines.size() < row.Lines.size()) copy.lines.resize(row.Lines.size());
    // A copy without texts still keeps the row's line count, with empty strings in place of the
    // lines.
    const bool texts = all_texts_ || row.Overflowed();
    for (size_t i = 0; i < row.Lines.size(); ++i) {
        copy.lines[i].assign(texts ? std::string_view(row.Lines[i]) : std::string_view{});
    }
    copy.line_count = row.Lines.size();
    copy.has_values = row.Values != nullptr;
    // Without values the old ones stay; has_values decides what Deliver passes.
    if (row.Values != nullptr) copy.values = *row.Values;
    HandOver();
}

void FactThread::PartThreeEnd() {
    filling_->Next<PartEnd>() = {3};
    HandOver();
}

void FactThread::PartFourBegin(bool has_records) {
    filling_->Next<PartBegin>() = {4, has_records};
    HandOver();
}

void FactThread::UndialableNode(std::string_view node) {
    filling_->Next<UndialableCopy>().node.assign(node);
    HandOver();
}

void FactThread::PartFourEnd() {
    filling_->Next<PartEnd>() = {4};
    HandOver();
}

void FactThread::Summary(const SummaryFacts& summary, const SummaryText& text) {
    filling_->Next<std::unique_ptr<SummaryCopy>>() =
        std::make_unique<SummaryCopy>(SummaryCopy{summary, text.Lines, text.Overflowed});
    HandOver();
}

}  // namespace zebu
