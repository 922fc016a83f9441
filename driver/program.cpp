#include "driver/program.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "console/banner.h"
#include "console/cp437.h"
#include "console/error_box.h"
#include "console/progress.h"
#include "console/terminal.h"
#include "console/viewer.h"
#include "driver/command_line.h"
#include "driver/failure_handler.h"
#include "scan/period_start.h"
#include "driver/run_lock.h"
#include "driver/system_name.h"
#include "input/log_lines.h"
#include "report/fact_thread.h"
#include "report/report.h"
#include "scan/scanner.h"
#include "scan/work_files.h"
#include "sort/sort_stage.h"
#include "text/exit_cleanup.h"
#include "text/failure.h"
#include "text/file_io.h"
#include "text/format.h"
#include "text/program_info.h"
#include "web/html_page.h"
#include "web/json_data.h"

namespace zebu {

namespace {

constexpr int kMissingFileRow = 15;
constexpr int kMissingFileColumn = 24;

// The writers the report's facts go to: the text report and the data file, and the page and the
// data for scripts when HTML= and JSON= ask for them, which work on a thread of their own. Each
// writes into a file of the run state, under a temporary name until the run publishes it.
struct ReportWriters {
    ReportWriters(const RunSettings& settings, TextWriter& report, TextWriter& data_file,
                  TextWriter& page_file, TextWriter& json_file)
        : text(report, settings), data(data_file, settings), facts{&text, &data} {
        std::vector<ReportFactSink*> web;
        if (!settings.HtmlPath.empty()) {
            page_file.CreateForPublishing(settings.HtmlPath);
            web.push_back(&page.emplace(page_file));
        }
        if (!settings.JsonPath.empty()) {
            json_file.CreateForPublishing(settings.JsonPath);
            web.push_back(&json.emplace(json_file));
        }
        if (!web.empty()) facts.Add(web_thread.emplace(std::move(web)));
    }

    // Waits until every writer has written every fact given.
    void Finish() {
        if (web_thread) web_thread->Finish();
    }

    TextReportWriter text;
    DataFileWriter data;
    std::optional<HtmlPage> page;
    std::optional<JsonData> json;
    std::optional<FactThread> web_thread;  // stops before the page and the data go
    FactFanOut facts;
};

// Everything one run owns, from start-up to the end.
struct ProgramState {
    ProgramState(Console& console, std::string_view system_name_field, const CivilDate& today,
                 const StandardDescriptors& standard)
        : console(console), system_name_field(system_name_field), today(today), standard(standard) {}

    Console& console;
    std::string_view system_name_field;
    CivilDate today;               // the relative dates of FROM= and TO= count from it
    StandardDescriptors standard;  // which of them were closed when the program started
    std::vector<Cell> saved_screen;
    RunSettings settings;
    ScannerState scan;
    SortState sort;
    PartOneTotals part_one;
    PartTwoTotals part_two;
    TextWriter report;
    TextWriter data_file;
    TextWriter page_file;
    TextWriter json_file;
    std::unique_ptr<ReportWriters> writers;
    std::unique_ptr<ProgressDisplay> progress;
    std::optional<DirectoryLock> run_lock;
};

// The reading of the logs, as the status line shows it: the bytes read before the scan, then the
// log whose lines the scan counts.
class ReadingProgress final : public InputObserver {
  public:
    explicit ReadingProgress(ProgressDisplay& progress) : progress_(progress) {}
    void BytesRead(const std::string& name, int64_t bytes) override {
        if (!scanning_) progress_.ShowBytesRead(name, bytes);
    }
    void LogStarted(const std::string& name) override { progress_.SetLogName(name); }
    void ScanStarts() { scanning_ = true; }

  private:
    ProgressDisplay& progress_;
    bool scanning_ = false;
};

std::string PeriodEnd(const std::optional<CivilDate>& date, const char* open_end) {
    return date ? IsoText(*date) : open_end;
}

// Nothing of the logs lies in the chosen period: the run ends before it writes anything.
[[noreturn]] void NothingInThePeriod(const RunSettings& settings) {
    throw Failure::Explained(failure::kInputPastEnd,
                             {"Nothing in " + LogTitle(settings) + " from " +
                              PeriodEnd(settings.PeriodFrom, "the start") + " to " +
                              PeriodEnd(settings.PeriodTo, "the end")});
}

[[noreturn]] void NoMailerLine(const RunSettings& settings) {
    throw Failure::Explained(failure::kInputPastEnd,
                             {LogTitle(settings) + " holds no line of a mailer log"});
}

[[noreturn]] void MissingFile(Console& console, const std::string& line) {
    ShowFailure(console, failure::kFileNotFound, {{kMissingFileRow, kMissingFileColumn, line}});
    throw Failure::AlreadyShown(failure::kFileNotFound);
}

// A fault of the command line ends the run before anything is read, written or drawn: one line
// on standard error, whether there is a terminal or not.
[[noreturn]] void RefuseCommandLine(Console& console, const std::string& fault) {
    WriteErrorLine(console.plain_err, kZebuProgram, fault);
    throw Failure::AlreadyShown(failure::kSyntaxError);
}

int ShowVersion(Console& console) {
    std::fprintf(console.plain_out, "%s\n", VersionLine(kZebuProgram).c_str());
    std::fflush(console.plain_out);
    return 0;
}

// The help screen, then its additions as plain lines below it (as UTF-8 glyphs, on a terminal
// or not).
int ShowHelpScreen(Console& console) {
    ShowBanner(console);
    ShowHelp(console);
    std::vector<std::string> plain_lines;
    if (console.OnTerminal()) {
        console.Present();
    } else {
        for (int row = 1; row < console.screen.CursorRow(); ++row)
            plain_lines.emplace_back(TrimRight(console.screen.RowText(row)));
    }
    const std::vector<std::string>& additions = HelpAdditions();
    plain_lines.insert(plain_lines.end(), additions.begin(), additions.end());
    if (console.plain_out == nullptr) return 0;
    for (const std::string& line : plain_lines)
        std::fprintf(console.plain_out, "%s\n", Cp437ToUtf8(line).c_str());
    std::fflush(console.plain_out);
    return 0;
}

int ListLastReport(ProgramState& state) {
    if (!FileExists(kReportFile)) MissingFile(state.console, "Unable to locate file ZEBURPT.TXT");
    return ReportViewer(state.console, kReportFile, state.saved_screen);
}

// A run that does not end well takes its work files and sorted copies with it, unless they are
// to be kept.
void RemoveWorkFilesOnAbnormalExit(const RunSettings& settings) {
    if (!settings.DeleteWorkFiles) return;
    for (const char* name : kAllWorkFiles) RemoveOnAbnormalExit(name);
}

// Takes the directory for this run, once the run is ready to write into it; waits while another
// run works there. Temporary files that killed runs left behind go now.
void TakeDirectory(ProgramState& state) {
    const std::chrono::seconds limit = RunLockWaitLimit(state.console);
    state.run_lock.emplace(".");
    TakeRunLock(*state.run_lock, state.console, limit);
    RemoveStaleTemporaries(".");
}

// The report and the data file (when one was written) take their places together. The files
// they replaced are still open: the caller lets them go.
std::vector<FileDescriptor> PublishOutputs(ProgramState& state) {
    OutputSet outputs;
    for (TextWriter* output : {&state.data_file, &state.page_file, &state.json_file}) {
        if (output->AwaitsPublishing()) outputs.Add(output->TakeForPublishing());
    }
    outputs.Add(state.report.TakeForPublishing());
    outputs.Publish();
    return outputs.TakeReplacedFiles();
}

// The writers of the report's outputs, fresh: whatever an earlier start wrote is dropped. They
// begin with the title block's facts and the activity the scan counted.
void StartReportWriters(ProgramState& state) {
    state.writers.reset();
    for (TextWriter* output : {&state.report, &state.data_file, &state.page_file, &state.json_file})
        output->Discard();
    state.report.CreateForPublishing(kReportFile);
    state.writers = std::make_unique<ReportWriters>(state.settings, state.report, state.data_file,
                                                    state.page_file, state.json_file);
    state.writers->facts.Title(TitleFactsOf(state.settings, state.scan, state.system_name_field));
    state.writers->facts.Activity(state.scan.Activity);
}

// One start of the report parts with the writers of the moment (BuildReportParts).
bool StartReportParts(ProgramState& state) {
    ReportRun run{state.settings, state.scan,     state.sort,     *state.progress,
                  state.console,  state.part_one, state.part_two, state.writers->facts};
    return BuildReportParts(run);
}

// The sort stage and the report parts: each part begins once the sorted copy it reads is
// complete, or while the system's sort writes its last lines, while the other files may still be
// sorted.
void SortAndBuildReportParts(ProgramState& state) {
    StartReportWriters(state);
    SortStage sorting(state.sort, state.scan, *state.progress);
    state.sort.Running = &sorting;
    struct StageGone {
        SortState& sort;
        ~StageGone() { sort.Running = nullptr; }
    } stage_gone{state.sort};
    if (!StartReportParts(state)) {
        // A copy was read while a system sort wrote it, and that sort failed: the built-in sort
        // has made every copy again, and the report starts again from them, as if it had made
        // them in the first place (no system sort is left to fail).
        StartReportWriters(state);
        state.progress->BeginReportDisplay();
        StartReportParts(state);
    }
    sorting.AwaitAll();
}

// The report parts, then the finish.
int BuildReportAndFinish(ProgramState& state) {
    SortAndBuildReportParts(state);
    state.writers->Finish();
    {
        // The new outputs replace the old ones only now that the whole report is written. The
        // old ones are let go beside the removal of the work files: freeing a large file's pages
        // takes the kernel a while, and each has a core to itself so.
        FilesLetGoAside replaced(PublishOutputs(state));
        ThrowIfStopped();

        // Nothing of the run is left and the directory is free for the next run before the last
        // line: a reader of that line that has gone away (zebu | true) finds the run complete.
        // The names this run removes on a failure may soon be the next run's files.
        if (state.settings.DeleteWorkFiles) RemoveWorkFiles();
    }
    for (const char* name : kAllWorkFiles) ForgetOnAbnormalExit(name);
    state.run_lock.reset();
    state.progress->ShowFinished();
    state.console.screen.ResetScrollRegion();
    if (state.settings.ListReport) {
        return ReportViewer(state.console, kReportFile, state.saved_screen);
    }
    state.console.screen.MoveCursor(24, 1);
    state.console.Present();
    return 0;
}

// Reads the logs: the pre-pass, then (once the directory is this run's) the scan into the work
// files. Every log is opened and the pre-pass done before the directory is taken, so that a run
// that waits for its log never holds it.
void ScanTheLogs(ProgramState& state) {
    RunSettings& settings = state.settings;
    ReadingProgress reading(*state.progress);
    LogLines lines(settings.LogNames, Period{settings.PeriodFrom, settings.PeriodTo},
                   state.standard.input_was_closed, &reading);
    settings.PeriodStart = FindPeriodStart(lines, state.scan.CurrentLine);
    if (lines.Exhausted()) NothingInThePeriod(settings);
    reading.ScanStarts();

    TakeDirectory(state);
    WorkFiles files;
    RemoveWorkFilesOnAbnormalExit(settings);
    files.CreateAll();
    if (settings.WritesPageOrData()) files.CreateCostValues();
    WriteFrame(frame::kPartThreeHeading, files.Cost, settings.Style);
    ScanLog(state.scan, settings, files, lines, *state.progress);
    if (!lines.SawMailerLine()) NoMailerLine(settings);
}

int RunAnalysis(ProgramState& state) {
    Console& console = state.console;
    RunSettings& settings = state.settings;
    ResetSession(state.scan);
    ResetFileTally(state.scan);
    // A run that ends in the viewer draws on the alternate screen, so that leaving the viewer
    // shows the terminal as it was before the program started.
    if (settings.ListReport && console.mirror != nullptr && console.keys != nullptr) {
        console.mirror->EnterAlternateScreen();
    }
    ShowBanner(console);
    console.Present();
    state.progress = std::make_unique<ProgressDisplay>(console, settings.LogNames.front());
    ScanTheLogs(state);
    return BuildReportAndFinish(state);
}

int RunFromStart(ProgramState& state, const std::vector<std::string>& arguments) {
    const CommandLineReading command = ReadCommandLine(arguments, state.today, state.settings);
    switch (command.action) {
        case RunAction::ShowVersion:
            return ShowVersion(state.console);
        case RunAction::ConfigureSystemName:
            return RunSystemNameConfiguration(state.console);
        case RunAction::ShowHelp:
            return ShowHelpScreen(state.console);
        case RunAction::ListLastReport:
            return ListLastReport(state);
        case RunAction::RefuseCommandLine:
            RefuseCommandLine(state.console, command.fault);
        case RunAction::Analyse:
            break;
    }
    return RunAnalysis(state);
}

}  // namespace

int RunZebu(const std::vector<std::string>& arguments, Console& console,
            std::string_view system_name_field, const CivilDate& today,
            const StandardDescriptors& standard) {
    ProgramState state(console, system_name_field, today, standard);
    state.saved_screen = console.screen.SaveRect(1, 1, kScreenRows, kScreenColumns);
    try {
        int status = RunFromStart(state, arguments);
        ThrowIfStopped();  // a signal that came after the last step that looks
        return status;
    } catch (...) {
        FailureHandler(std::current_exception(), console);
        return 1;
    }
}

}  // namespace zebu
