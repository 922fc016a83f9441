// Test support: runs the scanner over a log held in memory, with the work files in a temporary
// directory, and gives back what it wrote.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/progress.h"
#include "input/input_test_support.h"
#include "input/log_lines.h"
#include "scan/cost_lines.h"
#include "scan/scanner.h"
#include "scan/scanner_state.h"
#include "scan/work_files.h"
#include "settings/run_settings.h"

namespace zebu::testing {

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The lines of a work file, split at CR LF; the last line must end with CR LF.
inline std::vector<std::string> SplitRecords(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(bytes.substr(start, end - start));
    }
    if (start != bytes.size()) lines.push_back("<no line end>" + bytes.substr(start));
    return lines;
}

struct ScanOutput {
    ScannerState state;
    std::vector<std::string> sessions;  // without the end sentinel
    std::vector<std::string> transfers;
    std::vector<std::string> undialables;
    std::vector<std::string> cost_rows;    // everything in the cost file
    std::vector<std::string> cost_values;  // the cost values file, when the run keeps one
    std::string session_bytes;
};

inline const std::string kSentinelRecord = kEndSentinelNode + ", 0 , 0 , 0 , 0 , 0 , 0 , 0 ";

// Scans `log` (raw bytes) as the driver would: fresh state, work files created, the pre-pass's
// last line in CurrentLine.
inline ScanOutput ScanText(std::string_view log, const RunSettings& settings = {},
                           std::string_view pre_pass_last_line = {}) {
    TempDir dir;
    ScanOutput out;
    ResetSession(out.state);
    ResetFileTally(out.state);
    out.state.CurrentLine.assign(pre_pass_last_line);
    WorkFiles files;
    files.CreateAll(dir.Path());
    if (settings.WritesPageOrData()) files.CreateCostValues(dir.Path());
    LogLines lines({{settings.LogNames.front(), log}});
    Console console;
    ProgressDisplay progress(console, settings.LogNames.front());
    ScanLog(out.state, settings, files, lines, progress);

    out.session_bytes = ReadFileBytes(dir.File(kSessionWorkFile));
    out.sessions = SplitRecords(out.session_bytes);
    if (!out.sessions.empty() && out.sessions.back() == kSentinelRecord) out.sessions.pop_back();
    out.transfers = SplitRecords(ReadFileBytes(dir.File(kTransferWorkFile)));
    out.undialables = SplitRecords(ReadFileBytes(dir.File(kUndialableWorkFile)));
    out.cost_rows = SplitRecords(ReadFileBytes(dir.File(kCostWorkFile)));
    out.cost_values = SplitRecords(ReadFileBytes(dir.File(kCostValuesWorkFile)));
    return out;
}

// A log line in the mailer's layout: mark, blank, time in columns 3-10, two blanks, message.
inline std::string LogLine(char mark, std::string_view message,
                           std::string_view time = "14:05:22") {
    std::string line(1, mark);
    line += ' ';
    line += time;
    line += "  ";
    line += message;
    return line;
}

// Lines joined with CR LF, each ended by one.
inline std::string LogText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// A session record as the writer lays it out.
inline std::string SessionLine(std::string_view node, int calls_out, int connects, int calls_in,
                               long long bytes_out = 0, long long bytes_in = 0,
                               long long seconds_out = 0, long long seconds_in = 0) {
    auto free = [](long long v) {
        return (v < 0 ? "-" : " ") + std::to_string(v < 0 ? -v : v) + " ";
    };
    std::string node_field(node);
    node_field.resize(15, ' ');
    return node_field + "," + free(calls_out) + "," + free(connects) + "," + free(calls_in) + "," +
           free(bytes_out) + "," + free(bytes_in) + "," + free(seconds_out) + "," +
           free(seconds_in);
}

inline std::string TransferLine(std::string_view node, std::string_view file, long long bytes_out,
                                long long bytes_in, long long rate) {
    auto free = [](long long v) {
        std::string text(v < 0 ? "-" : " ");  // appended: GCC 12 warns falsely of "x" + string
        text += std::to_string(v < 0 ? -v : v);
        text += ' ';
        return text;
    };
    std::string node_field(node), file_field(file);
    node_field.resize(15, ' ');
    file_field.resize(12, ' ');
    return node_field + "," + file_field + "," + free(bytes_out) + "," + free(bytes_in) + "," +
           free(rate);
}

inline std::string NodeField(std::string_view node) {
    std::string field(node);
    field.resize(15, ' ');
    return field;
}

}  // namespace zebu::testing
