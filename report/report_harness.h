// A whole report run after the scan, as the driver does it: title block, sort stage, Parts I to
// V with the fallback to the built-in sort, close. Tests fill the work files and the scan state.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "report/report.h"
#include "report/report_test_support.h"
#include "scan/cost_lines.h"
#include "scan/work_files.h"

namespace zebu::report_test {

// The system-name field as built: nothing configured yet.
inline const std::string kUndefinedSystemName = [] {
    std::string field = "P^Not Defined@";
    for (int i = 0; i < 15; ++i) field += "^&";
    return field;
}();

inline std::string SystemNameField(const std::string& name) {
    std::string field = "P^" + name + "@";
    while (field.size() < 44) field += "^&";
    return field.substr(0, 44);
}

inline std::string EndSentinelLine() {
    std::string line = kEndSentinelNode;
    for (int i = 0; i < 7; ++i) line += ", 0 ";
    return line;
}

struct ReportHarness {
    RunSettings settings;
    ScannerState scan;
    SortState sort;
    Console console;
    ProgressDisplay progress{console, "FD.LOG"};
    PartOneTotals part_one;
    PartTwoTotals part_two;
    TextWriter data_file;
    std::string system_name_field = kUndefinedSystemName;
    std::FILE* error_stream = std::tmpfile();

    ReportHarness() {
        settings.PeriodStart = "Thu 04 Jul 91 00:02:11";
        scan.LogDate = "Sat 06 Jul 91";
        scan.LastPlusTime = "23:58:40";
        console.plain_err = error_stream;
    }
    ~ReportHarness() { std::fclose(error_stream); }

    void UsePlainStyle() {
        settings.Style = BoxStyle::Plain;
        settings.BarText = '|';
    }

    // Work files as the scan leaves them: the session file always ends with the sentinel; the
    // cost file starts with the Part III heading. Flags follow the records given.
    void WriteWorkFiles(const std::vector<std::string>& sessions,
                        const std::vector<std::string>& transfers,
                        const std::vector<std::string>& undialable,
                        const std::vector<std::string>& cost_rows) {
        auto write = [](const char* name, const std::vector<std::string>& lines) {
            TextWriter file(name);
            for (const std::string& line : lines) file.WriteLine(line);
            file.Close();
        };
        std::vector<std::string> session_lines = sessions;
        session_lines.push_back(EndSentinelLine());
        write(kSessionWorkFile, session_lines);
        write(kTransferWorkFile, transfers);
        write(kUndialableWorkFile, undialable);
        TextWriter cost(kCostWorkFile);
        WriteFrame(frame::kPartThreeHeading, cost, settings.Style);
        for (const std::string& row : cost_rows) cost.WriteLine(row);
        cost.Close();
        scan.SessionRecordsWritten = !sessions.empty();
        scan.TransferRecordsWritten = !transfers.empty();
        scan.UndialableRecordsWritten = !undialable.empty();
        scan.CostRowsWritten = !cost_rows.empty();
    }

    // The sort stage and the report after the scan, into `report_path`; the facts also go to
    // `more_writers`.
    void Run(const std::string& report_path = kReportFile,
             const std::vector<ReportFactSink*>& more_writers = {});

    // Cost rows as the scan writes them for a run that writes the data (the rows in report layout,
    // their values beside them); gives the rows' lines for WriteWorkFiles.
    std::vector<std::string> CostRowsWithValues(const std::vector<CostValues>& values) {
        settings.JsonPath = "data.json";
        TextWriter rows("rows");
        TextWriter kept(kCostValuesWorkFile);
        for (const CostValues& v : values) {
            WriteCostRow(rows, settings.BarText, v.Node, v.Date, v.Time, v.Hours, v.Minutes,
                         v.Seconds, v.Cost);
            WriteCostValues(kept, v);
        }
        rows.Close();
        kept.Close();
        return SplitCrLf(ReadBytes("rows"));
    }

    // What went to standard error in place of the error box.
    std::string ErrorText() {
        std::fflush(error_stream);
        std::rewind(error_stream);
        std::string text;
        for (int c; (c = std::fgetc(error_stream)) != EOF;) text.push_back(static_cast<char>(c));
        return text;
    }
};

// The text report over `report` and the data file, the facts given to them as the driver does.
struct ReportWriters {
    ReportWriters(ReportHarness& h, TextWriter& report)
        : text(report, h.settings),
          data(h.data_file, h.settings),
          facts{&text, &data},
          run{h.settings, h.scan, h.sort, h.progress, h.console, h.part_one, h.part_two, facts} {}

    TextReportWriter text;
    DataFileWriter data;
    FactFanOut facts;
    ReportRun run;
};

inline void ReportHarness::Run(const std::string& report_path,
                               const std::vector<ReportFactSink*>& more_writers) {
    TextWriter report(report_path);
    ReportWriters writers(*this, report);
    for (ReportFactSink* writer : more_writers) writers.facts.Add(*writer);
    writers.facts.Title(TitleFactsOf(settings, scan, system_name_field));
    writers.facts.Activity(scan.Activity);
    RunSortStage(sort, scan, progress);
    BuildReportParts(writers.run);
    report.Close();
    data_file.Publish();
}

}  // namespace zebu::report_test
