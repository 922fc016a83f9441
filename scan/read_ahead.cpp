#include "scan/read_ahead.h"

#include <chrono>
#include <utility>

#include "scan/line_keywords.h"
#include "text/exit_cleanup.h"

namespace zebu {

namespace {

// How often the scanner's thread, waiting for lines, looks whether a signal asks it to stop.
constexpr std::chrono::milliseconds kStopLookInterval{100};

}  // namespace

// Each batch on cache lines of its own: the reading thread fills one while the scanner's thread
// reads another.
struct alignas(64) ReadAheadLines::Batch {
    struct LogStart {
        size_t line;  // the first line of the log in this batch
        std::string name;
    };

    std::string bytes;
    std::vector<BatchLine> lines;
    std::vector<LogStart> log_starts;
    bool last = false;           // no batch follows
    std::exception_ptr failure;  // of the reading, after the lines of this batch

    void Clear() {
        bytes.clear();
        lines.clear();
        log_starts.clear();
        last = false;
        failure = nullptr;
    }
};

ReadAheadLines::ReadAheadLines(LogLines& lines, const ReadAheadLimits& limits)
    : lines_(lines), limits_(limits), observer_(nullptr) {
    if (!lines.ReadsOnlyFiles()) return;
    observer_ = lines_.RedirectLogStarted(this);
    for (size_t i = 0; i < limits_.Batches; ++i) {
        free_.push_back(std::make_unique<Batch>());
        free_.back()->bytes.reserve(limits_.BatchBytes);
    }
    // The thread holds the terminating signals for its whole life, so that they reach the
    // scanner's thread; a read on this thread notices one all the same and ends the reading.
    TerminatingSignalsHeld held;
    thread_ = std::thread(&ReadAheadLines::Run, this);
}

ReadAheadLines::~ReadAheadLines() {
    if (!Threaded()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
    lines_.RedirectLogStarted(observer_);
}

void ReadAheadLines::Run() {
    for (;;) {
        std::unique_ptr<Batch> batch;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !free_.empty(); });
            if (stopping_) return;
            batch = std::move(free_.back());
            free_.pop_back();
        }
        Fill(*batch);
        const bool last = batch->last;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            full_.push_back(std::move(batch));
        }
        changed_.notify_all();
        if (last) return;
    }
}

// The keywords are searched in the reader's own copy of the line, before the line is copied:
// wide loads from bytes that were only just stored would wait for those stores.
void ReadAheadLines::Fill(Batch& batch) {
    batch.Clear();
    filling_ = &batch;
    const size_t bytes_limit = limits_.BatchBytes, lines_limit = limits_.BatchLines;
    try {
        while (batch.bytes.size() < bytes_limit && batch.lines.size() < lines_limit) {
            if (lines_.Exhausted()) {
                batch.last = true;
                break;
            }
            const std::string_view line = lines_.Next();
            batch.lines.push_back({static_cast<uint32_t>(batch.bytes.size()),
                                   static_cast<uint32_t>(line.size()), FindKeywords(line)});
            batch.bytes.append(line);
        }
    } catch (...) {
        batch.failure = std::current_exception();
        batch.last = true;
    }
    filling_ = nullptr;
}

void ReadAheadLines::LogStarted(const std::string& name) {
    filling_->log_starts.push_back({filling_->lines.size(), name});
}

// Gives the batch taken from back to the reading thread and takes the next one, waiting for it.
void ReadAheadLines::TakeNextBatch() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (reading_ != nullptr) {
        free_.push_back(std::move(reading_));
        changed_.notify_all();
    }
    while (full_.empty()) {
        changed_.wait_for(lock, kStopLookInterval);
        if (full_.empty()) ThrowIfStopped();
    }
    reading_ = std::move(full_.front());
    full_.pop_front();
    next_log_start_ = 0;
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
        if (reading_ != nullptr && reading_->last) {
            if (reading_->failure) std::rethrow_exception(reading_->failure);
            return true;
        }
        TakeNextBatch();
    }
    return false;
}

KeywordLine ReadAheadLines::NextAtBatchEdge() {
    if (!Threaded()) {
        const std::string_view text = lines_.Next();
        return {text, FindKeywords(text)};
    }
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
    const BatchLine& line = *next_++;
    return {{bytes_ + line.offset, line.size}, line.keywords};
}

}  // namespace zebu
