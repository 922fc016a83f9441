// Fuzz target for the log reader and the scanner: any bytes are a log. The first byte chooses
// the run's settings (-EXN, -SUP, the pre-pass's last line, how far the pre-pass reads, a
// period); the rest is scanned as the log. Checks, beyond the sanitizers: the reader delivers no
// line with a CR LF in it, all keyword searches the processor has agree on every line, the
// scanner's lines after a pre-pass that read along are the reader's own (those of the period
// with one), and every work record reads back.

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/progress.h"
#include "input/log_lines.h"
#include "input/log_reader.h"
#include "settings/run_settings.h"
#include "scan/line_keywords.h"
#include "scan/scanner.h"
#include "scan/scanner_state.h"
#include "scan/work_files.h"
#include "text/text_file.h"

namespace {

using namespace zebu;

// One directory for the work files of the whole fuzzing process, in memory where there is one;
// removed when the process ends normally.
class WorkDirectoryHolder {
  public:
    WorkDirectoryHolder() {
        std::string base = std::filesystem::exists("/dev/shm")
                               ? "/dev/shm"
                               : std::filesystem::temp_directory_path().string();
        std::string pattern = base + "/zebu-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) abort();
        path_ = pattern;
    }
    ~WorkDirectoryHolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

const std::string& WorkDirectory() {
    static const WorkDirectoryHolder directory;
    return directory.Path();
}

// Takes the pre-pass's lines until it has `wanted` of them.
class SomeLines final : public PrePassLines {
  public:
    explicit SomeLines(size_t wanted) : wanted_(wanted) {}
    bool Take(std::string_view, bool) override { return ++taken_ >= wanted_; }

  private:
    size_t wanted_;
    size_t taken_ = 0;
};

std::vector<std::string> CheckReader(std::string_view log) {
    LogReader reader;
    reader.OpenBytes(log);
    std::vector<std::string> lines;
    while (!reader.Exhausted()) {
        std::string_view line = ReadLogLine(reader);
        if (line.find("\r\n") != std::string_view::npos) abort();
        uint32_t keywords = FindKeywordsWith(KeywordSearch::Portable, line);
        for (KeywordSearch search :
             {KeywordSearch::Ssse3, KeywordSearch::Avx2, KeywordSearch::Avx512}) {
            if (KeywordSearchAvailable(search) && FindKeywordsWith(search, line) != keywords) {
                abort();
            }
        }
        lines.emplace_back(line);
        // Every line but the first takes at least one byte of the log (its line end, or a byte
        // dropped after a CR at a block's end), apart from the one empty line that a CR LF cut at
        // the very end adds.
        if (lines.size() > log.size() + 2) abort();
    }
    return lines;
}

// The lines the scanner gets after a pre-pass that took `pre_pass_lines` lines are the reader's
// lines of the period.
void CheckLinesAfterThePrePass(std::string_view log, const std::vector<std::string>& reader_lines,
                               size_t pre_pass_lines, const Period& period) {
    std::vector<std::string_view> expected;
    SectionSelection selection(period);
    for (const std::string& line : reader_lines) {
        if (!period.IsChosen() || selection.Selects(line)) expected.push_back(line);
    }
    LogLines lines({{"FD.LOG", log}}, period);
    SomeLines pre_pass(pre_pass_lines);
    lines.RunPrePass(pre_pass);
    size_t next = 0;
    while (!lines.Exhausted()) {
        if (next == expected.size() || lines.Next() != expected[next]) abort();
        ++next;
    }
    if (next != expected.size()) abort();
}

// Reads every record of the work files back; a malformed record fails and ends the run.
void ReadBack(const ScannerState& state) {
    const std::string& dir = WorkDirectory();
    TextReader sessions(dir + "/" + kSessionWorkFile);
    bool sentinel = false;
    while (!sessions.AtEndOfFile()) {
        SessionRecord record = ReadSessionRecord(sessions);
        if (record.NodeId.size() != kNodeIdWidth) abort();
        sentinel = record.NodeId == kEndSentinelNode;
    }
    if (!sentinel) abort();  // the sentinel is the last record
    TextReader transfers(dir + "/" + kTransferWorkFile);
    while (!transfers.AtEndOfFile()) ReadTransferRecord(transfers);
    TextReader undialables(dir + "/" + kUndialableWorkFile);
    while (!undialables.AtEndOfFile()) ReadUndialableRecord(undialables);
    TextReader costs(dir + "/" + kCostWorkFile);
    size_t rows = 0;
    while (!costs.AtEndOfFile()) {
        costs.ReadTextLine();
        ++rows;
    }
    if (state.CostRowsWritten != (rows > 0)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t choice = data[0];
    std::string_view log(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::vector<std::string> reader_lines = CheckReader(log);
    Period period;
    if (choice & 16) period = {CivilDate{1991, 7, 5}, CivilDate{1991, 7, 6}};
    CheckLinesAfterThePrePass(log, reader_lines, 1 + (choice >> 5), period);

    RunSettings settings;
    if (choice & 1) settings.ExclusionList[settings.ExclusionCount++] = "280";
    if (choice & 2) settings.SuppressList[settings.SuppressCount++] = ".REQ";
    if (choice & 4) settings.ExclusionList[settings.ExclusionCount++] = "";  // excludes everything
    ScannerState state;
    ResetSession(state);
    ResetFileTally(state);
    if (choice & 8) state.CurrentLine = "+ 14:05:22  Calling Fido, 2:280/5, 555";

    WorkFiles files;
    files.CreateAll(WorkDirectory());
    LogLines lines({{settings.LogNames.front(), log}});
    Console console;
    console.plain_out = nullptr;
    console.plain_err = nullptr;
    ProgressDisplay progress(console, settings.LogNames.front());
    ScanLog(state, settings, files, lines, progress);
    ReadBack(state);
    return 0;
}
