/*
 * Implements LogLines: the constructors locate and open every log; RunPrePass drives the scanner's
 * reader and taps the bytes it reads into a PrePassFeed, which cuts text lines for the pre-pass
 * while the scanner's own lines are kept. Past kKeptInMemory, the kept lines are either dropped,
 * so the logs are read again, or moved to a copy. Exhausted and Next then go through Prefetch,
 * which hands out the kept lines first and continues with the reader from where it stands.
 * current_ and selection_ are shared by both phases, and RunPrePass is optional: without it,
 * Prefetch reads from the first log.
 */
#include "input/log_lines.h"

#include <utility>

#include "input/log_name.h"
#include "input/text_lines.h"

namespace zebu {

namespace {

// The pre-pass's side of the reading: the bytes the scanner's reader reads become text lines;
// those of the period go to the pre-pass one line late, so that it is told whether another
// follows.
class PrePassFeed final : public ByteTap, public TextLineSink {
  public:
    // The feed keeps its own SectionSelection, because it filters the cutter's text lines, not the
    // reader's lines that LogLines::selection_ sees.
    PrePassFeed(PrePassLines& pre_pass, const Period& period) : pre_pass_(pre_pass) {
        if (period.IsChosen()) selection_.emplace(period);
    }

    // Raw bytes arrive through the ByteTap; the cutter calls TakeLine back for each complete text
    // line.
    void Take(std::string_view bytes) override {
        if (!done_) cutter_.Take(bytes);
    }
    void TakeLine(std::string_view line) override {
        if (done_ || (selection_ && !selection_->Selects(line))) return;
        // A line is passed on only when the next selected line shows that one follows, so `last`
        // can be false. Once the pre-pass answers true, everything after is ignored.
        if (has_pending_) done_ = pre_pass_.Take(pending_, false);
        pending_.assign(line);
        has_pending_ = true;
    }
    void EndOfLog() {
        // Ends the log in the cutter, so a last line without a line end is cut from this log
        // alone.
        if (!done_) cutter_.EndOfLog();
    }
    void EndOfLogs() {
        // The held line is the last of all logs; with a period, it is the last selected one.
        if (!done_ && has_pending_) pre_pass_.Take(pending_, true);
        done_ = true;
    }
    bool Done() const { return done_; }

  private:
    PrePassLines& pre_pass_;
    TextLineCutter cutter_{*this};
    std::optional<SectionSelection> selection_;
    std::string pending_;
    bool has_pending_ = false;
    bool done_ = false;
};

}  // namespace

LogLines::LogLines(const std::vector<std::string>& names, const Period& period,
                   bool standard_input_closed, InputObserver* observer)
    : period_(period), observer_(observer) {
    std::vector<std::string> paths;
    // Every name is located before any log is opened, so the first missing one throws before
    // anything is read. "-" gets an empty path.
    for (const std::string& name : names) paths.push_back(name == "-" ? "" : LocateLog(name));
    for (size_t i = 0; i < names.size(); ++i) {
        logs_.push_back(
            std::make_unique<Log>(LogBytes::Open(names[i], paths[i], standard_input_closed)));
        logs_.back()->bytes.SetObserver(observer);
    }
    if (period_.IsChosen()) selection_.emplace(period_);
}

LogLines::LogLines(const std::vector<MemoryLog>& logs, const Period& period) : period_(period) {
    for (const MemoryLog& log : logs)
        logs_.push_back(std::make_unique<Log>(LogBytes::FromMemory(log.name, log.bytes)));
    if (period_.IsChosen()) selection_.emplace(period_);
}

LogLines::~LogLines() = default;

void LogLines::StartLog(Log& log) {
    log.started = true;
    log.reader.Attach(log.bytes);
}

void LogLines::RunPrePass(PrePassLines& pre_pass) {
    PrePassFeed feed(pre_pass, period_);
    // Each pass reads one scanner line; the reader's byte reads reach the feed through the tap, so
    // both sides advance together.
    while (!feed.Done()) {
        if (current_ == logs_.size()) {
            feed.EndOfLogs();
            break;
        }
        Log& log = *logs_[current_];
        if (!log.started) StartLog(log);
        if (log.reader.Exhausted()) {
            // Every byte of the log has reached the pre-pass by now.
            log.bytes.SetTap(nullptr);
            log.reader.Close();
            feed.EndOfLog();
            ++current_;
            continue;
        }
        log.bytes.SetTap(&feed);
        std::string_view line = ReadLogLine(log.reader);
        // Lines outside the period are dropped here, never kept.
        if (selection_ && !selection_->Selects(line)) continue;
        Keep(current_, line);
    }
    // The feed is local to this call; taps left set would point at it after it is gone.
    for (const auto& log : logs_) log->bytes.SetTap(nullptr);
    if (read_again_) StartOver();
    replaying_ = !kept_.Empty();
    direct_ = nullptr;  // what was kept comes first
}

void LogLines::Keep(size_t log, std::string_view line) {
    // Once the logs are to be read again, the scan rereads everything, so keeping more would be
    // wasted.
    if (read_again_) return;
    kept_.Add(log, line);
    // Small kept sets stay in memory; once copied, every further line goes to the copy.
    if (kept_.IsCopied() || kept_.MemoryBytes() <= kKeptInMemory) return;
    if (EveryLogCanBeReadAgain()) {
        read_again_ = true;
        kept_.Clear();
        return;
    }
    // Otherwise the kept lines move to a copy, given the name of the first log that cannot be read
    // again.
    for (const auto& each : logs_) {
        if (!each->bytes.CanReadAgain()) {
            kept_.MoveToCopy(each->bytes.Name());
            return;
        }
    }
}

bool LogLines::EveryLogCanBeReadAgain() const {
    for (const auto& log : logs_) {
        if (!log->bytes.CanReadAgain()) return false;
    }
    return true;
}

// The logs the pre-pass went through are read again from their first byte for the scan.
void LogLines::StartOver() {
    // Only logs up to current_ were touched. The bound on size covers a pre-pass that ran through
    // every log.
    for (size_t i = 0; i <= current_ && i < logs_.size(); ++i) {
        Log& log = *logs_[i];
        log.bytes.ReadAgain();
        StartLog(log);
    }
    current_ = 0;
    // A fresh selection, because the old one followed the sections of the first reading.
    if (period_.IsChosen()) selection_.emplace(period_);
}

bool LogLines::Prefetch() {
    if (replaying_) {
        size_t log;
        std::string_view line;
        if (kept_.Next(log, line)) return Deliver(log, line);
        replaying_ = false;
        // Kept lines are given once; after them the reading continues at current_.
        kept_.Clear();
    }
    for (;;) {
        if (current_ == logs_.size()) return false;
        Log& log = *logs_[current_];
        if (!log.started) StartLog(log);
        if (log.reader.Exhausted()) {
            direct_ = nullptr;
            log.reader.Close();
            // Here the bytes close as well, since the scan never goes back.
            log.bytes.Close();
            ++current_;
            continue;
        }
        std::string_view line = ReadLogLine(log.reader);
        if (selection_ && !selection_->Selects(line)) continue;
        // The direct path is taken only without a period, because Exhausted's fast path skips the
        // selection check.
        if (!selection_) direct_ = &log.reader;
        return Deliver(current_, line);
    }
}

bool LogLines::Deliver(size_t log, std::string_view line) {
    // announced_ starts at SIZE_MAX, so the first line always announces its log. The names
    // FD1.LOG, fd2.log, FD1.LOG give three announcements, since it compares indexes, not names.
    if (log != announced_) {
        announced_ = log;
        if (observer_ != nullptr) observer_->LogStarted(logs_[log]->bytes.Name());
    }
    Hold(line);
    return true;
}

}  // namespace zebu
