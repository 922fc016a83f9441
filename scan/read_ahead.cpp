#include "scan/read_ahead.h"

#include "scan/line_keywords.h"

namespace zebu {

// Each batch on cache lines of its own: the reading thread fills one while the scanner's thread
// reads another.
struct alignas(64) ReadAheadLines::Batch {
    struct LogStart {
        size_t line;  // the first line of the log in this batch
        std::string name;
    };

    std::string bytes;
    std::vector<BatchLine> lines;
    std::vector<TransferLineFigures> figures;  // of the lines with kTransferKeywords, in order
    std::vector<LogStart> log_starts;

    void Clear() {
        bytes.clear();
        lines.clear();
        figures.clear();
        log_starts.clear();
    }
};

ReadAheadLines::ReadAheadLines(LogLines& lines, const ReadAheadLimits& limits)
    : lines_(lines), limits_(limits), observer_(nullptr) {
    if (!lines.ReadsOnlyFiles()) return;
    observer_ = lines_.RedirectLogStarted(this);
    pipe_.emplace(limits_.Batches, [this](Batch& batch) { return Fill(batch); });
}

ReadAheadLines::~ReadAheadLines() {
    if (!Threaded()) return;
    pipe_.reset();
    lines_.RedirectLogStarted(observer_);
}

// The keywords are searched, and the figures taken, in the reader's own copy of the line, before
// the line is copied: wide loads from bytes that were only just stored would wait for those
// stores.
bool ReadAheadLines::Fill(Batch& batch) {
    batch.Clear();
    if (batch.bytes.capacity() < limits_.BatchBytes) batch.bytes.reserve(limits_.BatchBytes);
    filling_ = &batch;
    const size_t bytes_limit = limits_.BatchBytes, lines_limit = limits_.BatchLines;
    while (batch.bytes.size() < bytes_limit && batch.lines.size() < lines_limit) {
        if (lines_.Exhausted()) return true;
        const std::string_view line = lines_.Next();
        const BatchLine entry{static_cast<uint32_t>(batch.bytes.size()),
                              static_cast<uint32_t>(line.size()), FindKeywords(line)};
        if ((entry.keywords & kTransferKeywords) != 0)
            batch.figures.push_back(TakeTransferLineFigures(line));
        batch.bytes.append(line);
        batch.lines.push_back(entry);
    }
    return false;
}

void ReadAheadLines::LogStarted(const std::string& name) {
    filling_->log_starts.push_back({filling_->lines.size(), name});
}

// Takes the next batch from the reading thread, waiting for it; the one before goes back.
void ReadAheadLines::TakeNextBatch() {
    reading_ = pipe_->Take();
    ended_ = reading_ == nullptr;
    next_ = end_ = nullptr;
    log_start_ = nullptr;
    next_log_start_ = 0;
    if (reading_ == nullptr) return;
    next_figures_ = reading_->figures.data();
    PointAtLines(0);
}

void ReadAheadLines::PointAtLines(size_t from) {
    const BatchLine* first = reading_->lines.data();
    next_ = first + from;
    end_ = first + reading_->lines.size();
    bytes_ = reading_->bytes.data();
    const std::vector<Batch::LogStart>& starts = reading_->log_starts;
    log_start_ = next_log_start_ < starts.size() ? first + starts[next_log_start_].line : nullptr;
}

bool ReadAheadLines::ExhaustedAtBatchEnd() {
    if (!Threaded()) return lines_.Exhausted();
    while (next_ == end_) {
        if (ended_) return true;
        TakeNextBatch();
    }
    return false;
}

KeywordLine ReadAheadLines::NextAtBatchEdge() {
    if (!Threaded()) return KeywordLineOf(lines_.Next(), own_figures_);
    ExhaustedAtBatchEnd();  // makes sure the batch holds the line
    if (next_ == log_start_) {
        const size_t line = static_cast<size_t>(next_ - reading_->lines.data());
        const std::vector<Batch::LogStart>& starts = reading_->log_starts;
        for (; next_log_start_ < starts.size() && starts[next_log_start_].line == line;
             ++next_log_start_) {
            if (observer_ != nullptr) observer_->LogStarted(starts[next_log_start_].name);
        }
        PointAtLines(line);
    }
    return Hand(*next_++);
}

}  // namespace zebu
