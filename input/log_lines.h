// Where the log comes from: every log of a run, read one after another, in the order given, as
// one log. This is the whole of what the rest of the program knows of the logs: the start-time
// pre-pass takes text lines from here, and the scanner takes its lines from here without knowing
// what they came from.
//
// Each log is located (a name may differ in letter case only), opened and recognised (a plain
// file, LF line ends, compressed, a ZIP archive, a pipe, standard input: see LogBytes) and read by
// its own block reader from its own first byte, so the block rules (the CR LF added after a last
// line, the NUL rules) apply to each log on its own. Every log is located and opened before any
// is read, and the first that is missing fails.
//
// Read twice, without a copy. The pre-pass and the scan both read the logs from their start, but
// the bytes are read once. While the pre-pass needs lines, the scanner's reader cuts its lines
// from the same bytes and every byte it reads is also handed to the pre-pass's text line cutter;
// the scanner's lines cut meanwhile are kept (KeptLines), and the scan takes them first and then
// goes on where the reader stands. The pre-pass stops at the first day header and the line
// after it (and one line more, which tells that the log does not end there), which is at the
// log's start in every real log, so only a line or two are kept and the current directory needs
// no room for the log. Only when more than kKeptInMemory bytes of lines come before the pre-pass
// is done (a log whose first header lies far in, or that has none) is anything written: when
// every log is a file (plain, compressed or archived), the logs are simply read again from their
// first byte for the scan; otherwise the kept lines go to a ReservedCopy, which keeps a reserve of
// free space (with a stream among them, the files are copied too, rather than mixing the two).
//
// A chosen period. The lines outside the period are as if they were not in the logs, for the
// pre-pass (on its text lines) and for the scanner (on the block reader's lines) alike: each
// follows the day sections through its own lines with a SectionSelection. Lines outside the
// period are dropped as they are cut, never kept, so the pre-pass and the scanner's reader go
// over a long stretch before the period in step, and nothing needs to be kept or copied: the
// first lines kept are those of the period, from its first header on. Before anything is
// written, the driver asks whether the scanner's lines hold any line of the period at all
// (Exhausted(), which reads up to the first one and keeps it).
//
// Memory stays small whatever the logs hold: the readers keep a line of at most 1 MiB, the
// pre-pass's lines likewise, and the kept lines are bounded as above.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/kept_lines.h"
#include "input/log_bytes.h"
#include "input/log_reader.h"
#include "input/mailer_shape.h"
#include "input/period.h"

namespace zebu {

// What the start-time pre-pass does with the text lines of the logs.
class PrePassLines {
  public:
    // The next line of the logs (of the period); `last` when no line of the logs follows it.
    // Gives true when the pre-pass needs no more lines.
    virtual bool Take(std::string_view line, bool last) = 0;

  protected:
    ~PrePassLines() = default;
};

// A log held in memory (tests, fuzzing): its name and its bytes, which must outlive the reading.
struct MemoryLog {
    std::string name;
    std::string_view bytes;
};

class LogLines {
  public:
    // Locates and opens the logs named `names` (as typed, "-" standard input) in order; the
    // first that is missing fails with "Unable to locate file NAME". `standard_input_closed`:
    // the program found descriptor 0 closed at its start.
    LogLines(const std::vector<std::string>& names, const Period& period,
             bool standard_input_closed, InputObserver* observer = nullptr);
    // Logs in memory, read exactly as their bytes stand.
    explicit LogLines(const std::vector<MemoryLog>& logs, const Period& period = {});

    LogLines(LogLines&&) = default;
    LogLines& operator=(LogLines&&) = default;
    ~LogLines();

    // The start-time pre-pass: hands `pre_pass` the text lines of the logs until it has what it
    // needs, reading the logs in step with the scanner's reader.
    void RunPrePass(PrePassLines& pre_pass);

    // True when no line of the scanner is left. Reads ahead up to the next line. While the lines
    // come straight from one log's reader (nothing kept to give first, no period to choose by),
    // that costs no more than reading the line.
    bool Exhausted() {
        if (has_pending_) return false;
        if (direct_ != nullptr && !direct_->Exhausted()) {
            Hold(ReadLogLine(*direct_));
            return false;
        }
        return !Prefetch();
    }
    // The scanner's next line; the view is valid until the next call. Must not be called when
    // Exhausted().
    std::string_view Next() {
        if (!has_pending_) Exhausted();
        has_pending_ = false;
        return pending_;
    }

    // True when some line given to the scanner so far has the mailer's shape (HasMailerShape).
    bool SawMailerLine() const { return saw_mailer_line_; }
    // True when every log is a file (plain, compressed or archived): reading the lines never
    // waits for a writer, so another thread may read them ahead of the scanner.
    bool ReadsOnlyFiles() const { return EveryLogCanBeReadAgain(); }
    // Where the news that the scanner's lines now come from another log (LogStarted) goes from
    // now on: a reader on another thread passes it on in step with the lines. Gives the observer
    // it went to before.
    InputObserver* RedirectLogStarted(InputObserver* observer) {
        return std::exchange(observer_, observer);
    }
    // How the pre-pass's reading went: lines kept for the scan, and whether they were copied or
    // the logs are read again from their start.
    bool KeptLinesCopied() const { return kept_.IsCopied(); }
    bool ReadsAgain() const { return read_again_; }

  private:
    struct Log {
        explicit Log(LogBytes b) : bytes(std::move(b)) {}
        LogBytes bytes;
        LogReader reader;
        bool started = false;
    };

    void StartLog(Log& log);
    void Keep(size_t log, std::string_view line);
    bool EveryLogCanBeReadAgain() const;
    void StartOver();
    bool Prefetch();
    bool Deliver(size_t log, std::string_view line);
    void Hold(std::string_view line) {
        pending_ = line;
        has_pending_ = true;
        if (!saw_mailer_line_) saw_mailer_line_ = HasMailerShape(line);
    }

    std::vector<std::unique_ptr<Log>> logs_;
    Period period_;
    std::optional<SectionSelection> selection_;  // with a period only
    InputObserver* observer_ = nullptr;
    size_t current_ = 0;  // the log the scanner's reader reads
    KeptLines kept_;
    bool replaying_ = false;
    bool read_again_ = false;
    LogReader* direct_ = nullptr;  // the reader the lines come straight from, if they do
    std::string_view pending_;
    bool has_pending_ = false;
    size_t announced_ = SIZE_MAX;  // the log whose lines the scanner last had
    bool saw_mailer_line_ = false;
};

}  // namespace zebu
