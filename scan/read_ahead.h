// The scanner's lines, with the keywords each contains, read ahead on a thread of their own when
// every log is a file: that thread reads the logs, cuts the lines, finds their keywords and takes
// the figures out of the "Sent" and "Rcvd" lines while the scanner's thread runs its tests and
// writes the work files, so a run uses two cores for the scan. The lines go over in batches of
// copies, a few at a time, so the memory stays bounded however long the log is. With a stream
// among the logs (a pipe, standard input), whose reading may wait for its writer for ever, the
// lines are read on the scanner's own thread instead, one by one as it asks for them; the lines,
// keywords and figures are the same either way.
//
// A failure of the reading (a damaged compressed log, a stop signal noticed at a read) reaches
// the scanner's thread after the lines read before it, where its next question throws it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "input/log_bytes.h"
#include "input/log_lines.h"
#include "scan/line_keywords.h"
#include "scan/transfer_figures.h"
#include "text/batch_pipe.h"

namespace zebu {

// The keywords of a line whose figures are taken (TakeTransferLineFigures).
inline constexpr uint32_t kTransferKeywords = kSent | kRcvd;

// A line of the log, the keywords it contains (FindKeywords) and, when they include one of
// kTransferKeywords, its transfer figures.
struct KeywordLine {
    std::string_view text;
    uint32_t keywords = 0;
    const TransferLineFigures* figures = nullptr;  // valid as long as the text
};

// A line as it is read on the scanner's own thread: its keywords and, for a transfer line, its
// figures, taken into `figures`.
inline KeywordLine KeywordLineOf(std::string_view text, TransferLineFigures& figures) {
    const uint32_t keywords = FindKeywords(text);
    if ((keywords & kTransferKeywords) == 0) return {text, keywords};
    figures = TakeTransferLineFigures(text);
    return {text, keywords, &figures};
}

struct ReadAheadLimits {
    size_t BatchBytes = 256 * 1024;  // line bytes a batch is handed over at (a longer line fits)
    size_t BatchLines = 16 * 1024;   // lines a batch is handed over at
    size_t Batches = 4;              // batches in use at once
};

class ReadAheadLines final : private InputObserver {
  public:
    // Reads the lines of `lines` from where it stands; `lines` must outlive this object and is
    // not to be used by anyone else meanwhile.
    explicit ReadAheadLines(LogLines& lines, const ReadAheadLimits& limits = {});
    ReadAheadLines(const ReadAheadLines&) = delete;
    ReadAheadLines& operator=(const ReadAheadLines&) = delete;
    // Stops the reading thread (after the batch it is filling) and gives `lines` back its
    // observer.
    ~ReadAheadLines();

    // True when no line is left; a failure of the reading is thrown here.
    bool Exhausted() { return next_ == end_ && ExhaustedAtBatchEnd(); }
    // The next line; its text is valid until the next call. Must not be called when Exhausted().
    KeywordLine Next() {
        if (next_ == end_ || next_ == log_start_) return NextAtBatchEdge();
        return Hand(*next_++);
    }

    // A line in a batch: where its copy lies in the batch's bytes, and its keywords.
    struct BatchLine {
        uint32_t offset;
        uint32_t size;
        uint32_t keywords;
    };
    struct Batch;  // lines copied one after another

  private:
    KeywordLine Hand(const BatchLine& line) {
        const TransferLineFigures* figures = nullptr;
        if ((line.keywords & kTransferKeywords) != 0) figures = next_figures_++;
        return {{bytes_ + line.offset, line.size}, line.keywords, figures};
    }
    bool ExhaustedAtBatchEnd();
    KeywordLine NextAtBatchEdge();
    void TakeNextBatch();
    void PointAtLines(size_t from);
    bool Threaded() const { return pipe_.has_value(); }
    void BytesRead(const std::string&, int64_t) override {}
    void LogStarted(const std::string& name) override;
    bool Fill(Batch& batch);

    // The reading thread's side.
    LogLines& lines_;
    const ReadAheadLimits limits_;
    Batch* filling_ = nullptr;  // while it is filled

    // The scanner's side, on a cache line of its own.
    alignas(64) InputObserver* observer_;  // where LogStarted went before, told on this side
    Batch* reading_ = nullptr;             // while the scanner takes lines from it
    bool ended_ = false;                   // no batch follows `reading_`
    const BatchLine* next_ = nullptr;      // the next line of `reading_`
    const BatchLine* end_ = nullptr;       // its end
    const char* bytes_ = nullptr;          // its bytes
    const TransferLineFigures* next_figures_ = nullptr;  // those of the next line that has them
    TransferLineFigures own_figures_;       // of the last line, when read on this thread
    const BatchLine* log_start_ = nullptr;  // the line the next log of `reading_` starts at
    size_t next_log_start_ = 0;             // that log in `reading_`

    alignas(64) std::optional<BatchPipe<Batch>> pipe_;  // none when read on this thread
};

}  // namespace zebu
