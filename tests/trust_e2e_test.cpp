// What a sysop trusts zebu with: whatever happens to a run (a signal at any stage, a full file
// system, other runs in the same directory, files planted under its names), the last good report
// and data file survive whole, and nothing of the run is left behind.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/process.h"

namespace zebu::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kPatience = 60s;
constexpr auto kPromptEnd = 30s;
const std::string kOldReport = "yesterday's report\r\n";
const std::string kOldData = "yesterday's data\r\n";

// A log of `sessions` mail sessions, each with mail packets, ordinary file transfers, a cost
// line and an undialable node, so that the scan, the sort and the report all have work.
std::string GeneratedLog(int sessions) {
    std::string log = "----------  Thu 04 Jul 91, FD 2.0\r\n";
    for (int i = 0; i < sessions; ++i) {
        // Appended: GCC 12 at -O3 warns falsely of "literal" + std::string.
        std::string node = "2:";
        node += std::to_string(200 + i % 97) + "/" + std::to_string(i % 1009);
        std::string file = "F";
        file += std::to_string(i % 100000) + ".ZIP";
        log += "+  0:03:12  Calling Node, " + node + ", 31-20-5551234\r\n";
        log += "=  0:03:40  CONNECT 9600/ARQ/V32\r\n";
        log += "+  0:03:42  Remote: Node, " + node + "@fidonet\r\n";
        log += "*  0:03:50  Sent C:\\FD\\OUTBOUND\\00FF0012.MO0; 8192 bytes, 1024 cps\r\n";
        log += "*  0:03:58  Rcvd C:\\FD\\INBOUND\\0000FFF9.PKT; 3072 bytes, 1024 cps\r\n";
        for (const char* dir : {"A", "B", "C"})
            log += std::string("*  0:04:20  Sent C:\\FILES\\") + dir + "\\" + file +
                   "; 24000 bytes, 1090 cps\r\n";
        log += "*  0:04:45  Rcvd C:\\FD\\FILES\\" + file + "; 30000 bytes, 1200 cps\r\n";
        log += "+  0:04:46  Mail transfer completed\r\n";
        log += "$  0:04:46  To " + node + ", 1:06, 150\r\n";
        log += "!  0:05:00  Undialable node " + node + "\r\n";
    }
    return log;
}

ProcessResult RunZebu(const fs::path& dir, const std::vector<std::string>& arguments = {"-D"},
                      const std::map<std::string, std::string>& environment = {}) {
    return StartProcess(ZEBU_BINARY, arguments, dir, environment).Wait(kPatience);
}

// A directory with a log and yesterday's outputs.
struct Scene {
    explicit Scene(const std::string& log) {
        WriteFile(dir / "FD.LOG", log);
        WriteFile(dir / "ZEBURpt.Txt", kOldReport);
        WriteFile(dir / "ZEBURpt.Dat", kOldData);
    }
    TempDir dir;
};

// The outputs of an undisturbed run on `log`.
struct Reference {
    explicit Reference(const std::string& log) {
        TempDir dir;
        WriteFile(dir / "FD.LOG", log);
        ProcessResult r = RunZebu(dir.path());
        EXPECT_EQ(r.exit_status, 0) << r.err;
        report = ReadFile(dir / "ZEBURpt.Txt");
        data = ReadFile(dir / "ZEBURpt.Dat");
    }
    std::string report;
    std::string data;
};

const std::vector<std::string> kJustTheOutputs = {"FD.LOG", "ZEBURpt.Dat", "ZEBURpt.Txt"};

// Either yesterday's outputs byte for byte, or the complete new ones; and nothing else.
void ExpectOldOrNewOutputsOnly(const fs::path& dir, const Reference& reference, int status) {
    EXPECT_EQ(FileNames(dir), kJustTheOutputs);
    std::string report = ReadFile(dir / "ZEBURpt.Txt");
    std::string data = ReadFile(dir / "ZEBURpt.Dat");
    if (status == 0) {
        EXPECT_TRUE(report == reference.report) << "a finished run's report is not the whole one";
        EXPECT_TRUE(data == reference.data) << "a finished run's data file is not the whole one";
    } else {
        EXPECT_EQ(report, kOldReport);
        EXPECT_EQ(data, kOldData);
    }
}

// Polls `condition` until it holds; false when it does not within the patience.
bool Eventually(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(200us);
    }
    return true;
}

// The size of the largest unpublished output of the run `pid` (an unnamed file in `dir`, which
// the process has open), 0 while there is none.
uintmax_t UnpublishedOutputSize(pid_t pid, const fs::path& dir) {
    const std::string unnamed_prefix = dir.string() + "/#";
    const fs::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
    uintmax_t largest = 0;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(descriptors, ignored)) {
        std::string target = fs::read_symlink(entry.path(), ignored).string();
        if (target.rfind(unnamed_prefix, 0) != 0) continue;
        uintmax_t size = fs::file_size(entry.path(), ignored);
        if (size != static_cast<uintmax_t>(-1)) largest = std::max(largest, size);
    }
    return largest;
}

// The process ids of the fake sorts started so far.
std::vector<pid_t> SortPids(const fs::path& tools) {
    std::vector<pid_t> pids;
    for (const std::string& name : FileNames(tools)) {
        if (name.rfind("pid.", 0) == 0 && name.find(".tmp") == std::string::npos)
            pids.push_back(std::stoi(ReadFile(tools / name)));
    }
    return pids;
}

bool ProcessIsGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

void WriteScript(const fs::path& path, const std::string& body) {
    WriteFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

// Waits for as long as the process that started the script is there: a fake program that stays
// until its run ends, and not a moment after, even when the run is killed outright. A minute at
// most: once the run is gone its process id may be taken by another process at any time.
const std::string kStayWhileTheRunLives =
    "n=0; while [ $n -lt 300 ] && kill -0 $PPID 2>/dev/null; do n=$((n + 1)); /bin/sleep 0.2; "
    "done\n";

// A fake `sort` in `tools` that stays, so that the sort stage lasts; with `deaf` it ignores
// SIGTERM. The process ids it leaves (a file for each sort, as several may run at once, renamed
// into place when written) show whether any outlives the run.
void WriteSleepingSort(const fs::path& tools, bool deaf) {
    const std::string pid_file = (tools / "pid.").string() + "$$";
    WriteScript(tools / "sort", std::string(deaf ? "trap '' TERM\n" : "") + "echo $$ >\"" +
                                    pid_file + ".tmp\"\n/bin/mv \"" + pid_file + ".tmp\" \"" +
                                    pid_file + "\"\n" + kStayWhileTheRunLives);
}

// Runs `script` with /bin/sh in `dir`; "$0" in it is the zebu program.
ProcessResult RunShell(const fs::path& dir, const std::string& script,
                       const std::map<std::string, std::string>& environment = {}) {
    return StartProcess("/bin/sh", {"-c", script, ZEBU_BINARY}, dir, environment).Wait(kPatience);
}

// ---- a signal at any moment ----

enum class Moment { Scan, Sort, Report };

struct SignalCase {
    const char* name;
    int signal;
    Moment moment;
    bool deaf_sort = false;  // the sort ignores SIGTERM: only SIGKILL ends it
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

class SignalDuringRun : public ::testing::TestWithParam<SignalCase> {
  protected:
    static void SetUpTestSuite() {
        log_ = new std::string(GeneratedLog(30000));
        reference_ = new Reference(*log_);
    }
    static void TearDownTestSuite() {
        delete reference_;
        delete log_;
    }
    static std::string* log_;
    static Reference* reference_;
};
std::string* SignalDuringRun::log_ = nullptr;
Reference* SignalDuringRun::reference_ = nullptr;

TEST_P(SignalDuringRun, LeavesTheOldOutputsOrTheNewOnesAndNothingElse) {
    const SignalCase& c = GetParam();
    Scene scene(*log_);
    const fs::path dir = scene.dir.path();
    TempDir tools;
    std::map<std::string, std::string> environment;
    if (c.moment == Moment::Sort) {
        WriteSleepingSort(tools.path(), c.deaf_sort);
        environment["PATH"] = tools.path().string();
    }

    StartedProcess run = StartProcess(ZEBU_BINARY, {"-D"}, dir, environment);
    bool reached = Eventually([&] {
        switch (c.moment) {
            case Moment::Scan:
                return fs::exists(dir / "ZEBUTmp.$$$");
            case Moment::Sort:
                return !SortPids(tools.path()).empty();
            case Moment::Report:
                return UnpublishedOutputSize(run.pid, dir) > 4000;  // Part I rows are written
        }
        return false;
    });
    const auto signalled = std::chrono::steady_clock::now();
    ::kill(run.pid, c.signal);
    ProcessResult r = run.Wait(kPatience);
    // A few seconds on an idle machine (a deaf sort is killed 2 seconds after SIGTERM); generous
    // here, but well short of the sort's own end.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, kPromptEnd);
    EXPECT_TRUE(reached) << "the run never reached its moment";
    EXPECT_TRUE(r.exit_status == 128 + c.signal || r.exit_status == 0) << r.exit_status;
    ExpectOldOrNewOutputsOnly(dir, *reference_, r.exit_status);
    for (pid_t sort_pid : SortPids(tools.path()))
        EXPECT_TRUE(ProcessIsGone(sort_pid)) << "a sort outlived the run";
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringRun,
                         ::testing::Values(SignalCase{"IntDuringScan", SIGINT, Moment::Scan},
                                           SignalCase{"TermDuringScan", SIGTERM, Moment::Scan},
                                           SignalCase{"HupDuringScan", SIGHUP, Moment::Scan},
                                           SignalCase{"IntDuringSort", SIGINT, Moment::Sort},
                                           SignalCase{"TermDuringSort", SIGTERM, Moment::Sort},
                                           SignalCase{"HupDuringSort", SIGHUP, Moment::Sort},
                                           SignalCase{"IntDuringReport", SIGINT, Moment::Report},
                                           SignalCase{"TermDuringReport", SIGTERM, Moment::Report},
                                           SignalCase{"HupDuringReport", SIGHUP, Moment::Report},
                                           SignalCase{"TermDuringDeafSort", SIGTERM, Moment::Sort,
                                                      true},
                                           SignalCase{"IntDuringDeafSort", SIGINT, Moment::Sort,
                                                      true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a full file system ----

// A small file system of its own (tmpfs in a private mount namespace) that holds the log and
// yesterday's outputs but not the run's work files.
TEST(FullFileSystem, DiskFullLeavesTheOldOutputsAndNoWorkFiles) {
    if (RunProcess("/usr/bin/unshare", {"-m", "true"}, fs::current_path()).exit_status != 0) {
        GTEST_SKIP() << "no private mount namespace here (needs root or user namespaces)";
    }
    TempDir outside;
    WriteFile(outside / "FD.LOG", GeneratedLog(600));
    fs::create_directory(outside / "small");
    const std::string script =
        "set -e\n"
        "mount -t tmpfs -o size=600k tmpfs small\n"
        "cp FD.LOG small/FD.LOG\n"
        "cd small\n"
        "printf \"yesterday's report\\r\\n\" >ZEBURpt.Txt\n"
        "printf \"yesterday's data\\r\\n\" >ZEBURpt.Dat\n"
        "set +e\n"
        "\"$0\" -D 2>err\n"
        "echo \"status=$?\"\n"
        "echo \"err=$(cat err)\"\n"
        "rm err\n"
        "ls -A | tr '\\n' ' '\n"
        "echo\n"
        "cat ZEBURpt.Txt ZEBURpt.Dat\n";
    ProcessResult r = RunProcess(
        "/usr/bin/unshare", {"-m", "--propagation", "private", "sh", "-c", script, ZEBU_BINARY},
        outside.path());
    ASSERT_EQ(r.exit_status, 0) << r.err;
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = r.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(r.out.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), 5u) << r.out;
    EXPECT_EQ(lines[0], "status=1");
    EXPECT_EQ(lines[1].rfind("err=zebu: Disk full: ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2], "FD.LOG ZEBURpt.Dat ZEBURpt.Txt ");
    EXPECT_EQ(lines[3] + "\n" + lines[4] + "\n", kOldReport + kOldData);
}

// ---- several runs in one directory ----

TEST(SeveralRuns, SixRunsAtOnceEachFinishAndLeaveAWholeReport) {
    const std::string log = GeneratedLog(3000);
    Reference reference(log);
    Scene scene(log);
    std::vector<StartedProcess> runs;
    for (int i = 0; i < 6; ++i) runs.push_back(StartProcess(ZEBU_BINARY, {"-D"}, scene.dir.path()));
    for (StartedProcess& run : runs) {
        ProcessResult r = run.Wait(kPatience);
        EXPECT_EQ(r.exit_status, 0) << r.err;
        EXPECT_EQ(r.out, "Finished Output: ZEBURpt.Txt\n");
    }
    ExpectOldOrNewOutputsOnly(scene.dir.path(), reference, 0);
}

// A run stopped (SIGSTOP, Ctrl-Z) while it holds the directory: the next run says at once whom it
// waits for, and gives up after its limit, leaving the outputs as they were.
TEST(SeveralRuns, ARunWaitingForAStoppedRunNamesItAndGivesUpAfterItsLimit) {
    const std::string log = GeneratedLog(30000);
    Reference reference(log);
    Scene scene(log);
    const fs::path dir = scene.dir.path();
    StartedProcess holder = StartProcess(ZEBU_BINARY, {"-D"}, dir);
    ASSERT_TRUE(Eventually([&] { return fs::exists(dir / "ZEBUTmp.$$$"); }));
    ::kill(holder.pid, SIGSTOP);
    const std::string waiting =
        "zebu: Waiting for ZEBU run " + std::to_string(holder.pid) + " in this directory\n";

    // Said at once (well before this run's own limit).
    StartedProcess patient = StartProcess(ZEBU_BINARY, {"-D"}, dir, {{"ZEBU_WAIT", "300"}});
    EXPECT_TRUE(patient.ErrorShows(waiting, 10s)) << patient.err_read;
    ::kill(patient.pid, SIGTERM);
    EXPECT_EQ(patient.Wait(kPatience).exit_status, 128 + SIGTERM);

    ProcessResult hasty = RunZebu(dir, {"-D"}, {{"ZEBU_WAIT", "1"}});
    EXPECT_EQ(hasty.exit_status, 1);
    EXPECT_EQ(hasty.err, waiting + "zebu: Device Timeout\nzebu: Gave up waiting for ZEBU run " +
                             std::to_string(holder.pid) + " in this directory after 1 seconds\n");
    EXPECT_EQ(ReadFile(dir / "ZEBURpt.Txt"), kOldReport);
    EXPECT_EQ(ReadFile(dir / "ZEBURpt.Dat"), kOldData);

    ::kill(holder.pid, SIGCONT);
    EXPECT_EQ(holder.Wait(kPatience).exit_status, 0);
    ExpectOldOrNewOutputsOnly(dir, reference, 0);
}

// ---- files planted under the run's names ----

// Another user of a shared directory plants links and FIFOs under the names the run writes: no
// write goes through a link to a work file, no FIFO blocks the run, and the targets stay as they
// were. (A link under an output's name is the business of OutputLinks below: whose it is
// decides.)
TEST(PlantedFiles, LinksAndFifosUnderTheRunsNamesAreReplacedNotFollowed) {
    const std::string log = GeneratedLog(50);
    Reference reference(log);
    Scene scene(log);
    const fs::path dir = scene.dir.path();
    TempDir elsewhere;
    for (const char* target : {"precious2", "precious3"})
        WriteFile(elsewhere / target, "precious\n");
    fs::create_symlink(elsewhere / "precious2", dir / "ZEBUTmpC.$$$");
    fs::create_symlink(elsewhere / "precious3", dir / "ZEBUTmpF.$$S");
    ASSERT_EQ(::mkfifo((dir / "ZEBUTmp.$$$").c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo((dir / "ZEBUTmpU.$$S").c_str(), 0666), 0);
    fs::remove(dir / "ZEBURpt.Dat");
    ASSERT_EQ(::mkfifo((dir / "ZEBURpt.Dat").c_str(), 0666), 0);

    ProcessResult r = RunZebu(dir);
    ASSERT_NE(r.exit_status, kTimedOut) << "a planted FIFO blocked the run";
    EXPECT_EQ(r.exit_status, 0) << r.err;
    for (const char* target : {"precious2", "precious3"})
        EXPECT_EQ(ReadFile(elsewhere / target), "precious\n") << target;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "ZEBURpt.Dat")));
    EXPECT_TRUE(ReadFile(dir / "ZEBURpt.Txt") == reference.report);
    EXPECT_TRUE(ReadFile(dir / "ZEBURpt.Dat") == reference.data);
    EXPECT_EQ(FileNames(dir), kJustTheOutputs);
}

// ---- what a report replaces: its mode, its owner, the sysop's own link ----

mode_t ModeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST(OutputModes, APublishedOutputKeepsTheModeOfTheFileItReplaces) {
    const std::string log = GeneratedLog(20);
    Reference reference(log);
    Scene scene(log);
    const fs::path dir = scene.dir.path();
    ::chmod((dir / "ZEBURpt.Txt").c_str(), 0600);
    ::chmod((dir / "ZEBURpt.Dat").c_str(), 0640);
    ProcessResult r = RunZebu(dir);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(ModeOf(dir / "ZEBURpt.Txt"), 0600u);
    EXPECT_EQ(ModeOf(dir / "ZEBURpt.Dat"), 0640u);
    EXPECT_TRUE(ReadFile(dir / "ZEBURpt.Txt") == reference.report);

    // New outputs: 0666 less the umask.
    TempDir fresh;
    WriteFile(fresh / "FD.LOG", log);
    r = RunShell(fresh.path(), "umask 027; exec \"$0\" -D");
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(ModeOf(fresh / "ZEBURpt.Txt"), 0640u);
    EXPECT_EQ(ModeOf(fresh / "ZEBURpt.Dat"), 0640u);
}

TEST(OutputLinks, TheSysopsOwnLinkIsFollowedAndItsTargetUpdated) {
    const std::string log = GeneratedLog(20);
    Reference reference(log);
    Scene scene(log);
    const fs::path dir = scene.dir.path();
    TempDir web;
    WriteFile(web / "stats.txt", kOldReport);
    ::chmod((web / "stats.txt").c_str(), 0644);
    fs::remove(dir / "ZEBURpt.Txt");
    fs::create_symlink(web / "stats.txt", dir / "ZEBURpt.Txt");

    ProcessResult r = RunZebu(dir);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "ZEBURpt.Txt"));
    EXPECT_TRUE(ReadFile(web / "stats.txt") == reference.report);
    EXPECT_EQ(ModeOf(web / "stats.txt"), 0644u);
    EXPECT_EQ(FileNames(web.path()), std::vector<std::string>{"stats.txt"});
    EXPECT_EQ(FileNames(dir), kJustTheOutputs);
}

// The page and the data for scripts follow the report's rules: the mode of the file replaced,
// the sysop's link into the web server's tree; and a failed run leaves both as they were.
TEST(OutputLinks, ThePageAndTheDataKeepModeAndLinkAndSurviveAFailedRun) {
    const std::string log = GeneratedLog(20);
    Scene scene(log);
    const fs::path dir = scene.dir.path();
    TempDir web;
    WriteFile(web / "stats.html", "old page\n");
    fs::create_symlink(web / "stats.html", dir / "page.html");
    WriteFile(dir / "data.json", "old data\n");
    ::chmod((dir / "data.json").c_str(), 0600);

    ProcessResult r = RunZebu(dir, {"HTML=page.html", "JSON=data.json"});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "page.html"));
    const std::string page = ReadFile(web / "stats.html");
    EXPECT_NE(page.find("<html"), std::string::npos);
    EXPECT_EQ(ModeOf(dir / "data.json"), 0600u);
    const std::string data = ReadFile(dir / "data.json");
    EXPECT_EQ(data.front(), '{');
    EXPECT_EQ(FileNames(web.path()), std::vector<std::string>{"stats.html"});

    // A log that is not there: nothing is replaced.
    r = RunZebu(dir, {"LOG=missing.log", "HTML=page.html", "JSON=data.json"});
    EXPECT_NE(r.exit_status, 0);
    EXPECT_TRUE(ReadFile(web / "stats.html") == page);
    EXPECT_TRUE(ReadFile(dir / "data.json") == data);
    EXPECT_EQ(FileNames(dir), (std::vector<std::string>{"FD.LOG", "ZEBURpt.Dat", "ZEBURpt.Txt",
                                                        "data.json", "page.html"}));
}

TEST(OutputLinks, ALinkOfAnotherUserIsReplacedAndItsTargetUntouched) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    const std::string log = GeneratedLog(20);
    Reference reference(log);
    Scene scene(log);
    const fs::path dir = scene.dir.path();
    TempDir elsewhere;
    WriteFile(elsewhere / "precious", "precious\n");
    fs::remove(dir / "ZEBURpt.Txt");
    fs::create_symlink(elsewhere / "precious", dir / "ZEBURpt.Txt");
    ASSERT_EQ(::lchown((dir / "ZEBURpt.Txt").c_str(), 65534, 65534), 0);

    ProcessResult r = RunZebu(dir);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(ReadFile(elsewhere / "precious"), "precious\n");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "ZEBURpt.Txt")));
    EXPECT_TRUE(ReadFile(dir / "ZEBURpt.Txt") == reference.report);
    EXPECT_EQ(FileNames(dir), kJustTheOutputs);
}

// ---- a signal at exactly the step where it could leave something ----

struct StepCase {
    const char* name;
    const char* faults;  // ZEBU_TEST_FAULTS for the test build of zebu
    bool new_outputs;    // the outputs it must leave: all new, or all old
    int ended_by = SIGTERM;
};

void PrintTo(const StepCase& c, std::ostream* out) {
    *out << c.name;
}

class SignalAtAStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(SignalAtAStep, LeavesAllTheOldOutputsOrAllTheNewOnesAndNothingElse) {
    const StepCase& c = GetParam();
    const std::string log = GeneratedLog(200);
    Reference reference(log);
    Scene scene(log);
    const fs::path dir = scene.dir.path();
    ProcessResult r = StartProcess(ZEBU_WITH_FAULTS_BINARY, {"-D"}, dir,
                                   {{"ZEBU_TEST_FAULTS", c.faults}})
                          .Wait(kPatience);
    EXPECT_EQ(r.exit_status, 128 + c.ended_by) << r.err;
    EXPECT_EQ(FileNames(dir), kJustTheOutputs);
    if (c.new_outputs) {
        EXPECT_TRUE(ReadFile(dir / "ZEBURpt.Txt") == reference.report);
        EXPECT_TRUE(ReadFile(dir / "ZEBURpt.Dat") == reference.data);
    } else {
        EXPECT_EQ(ReadFile(dir / "ZEBURpt.Txt"), kOldReport);
        EXPECT_EQ(ReadFile(dir / "ZEBURpt.Dat"), kOldData);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SignalAtAStep,
    ::testing::Values(
        StepCase{"RightAfterAWorkFileIsCreated", "raise created ZEBUTmpU.$$$ TERM", false},
        StepCase{"RightAfterTheReportIsCreated", "raise created ZEBURpt.Txt TERM", false},
        StepCase{"RightAfterTheDataFileIsCreated", "raise created ZEBURpt.Dat TERM", false},
        StepCase{"BetweenTheRenamesOfTheOutputs", "raise renamed ZEBURpt.Dat TERM", true},
        // The second signal ends the program at once, but not before the last rename: the two
        // wait until it is done, and come in the order of their numbers.
        StepCase{"TwoSignalsBetweenTheRenames",
                 "raise renamed ZEBURpt.Dat TERM; raise renamed ZEBURpt.Dat INT", true, SIGTERM}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- ends that are no failure of the analysis, and limits that are ----

TEST(Ends, AReaderThatHasGoneAwayLeavesACompleteRun) {
    const std::string log = GeneratedLog(200);
    Reference reference(log);
    Scene scene(log);
    const fs::path dir = scene.dir.path();
    ProcessResult r = StartProcess("/bin/bash",
                                   {"-c", "\"$0\" -D | true; echo \"${PIPESTATUS[0]}\"", ZEBU_BINARY},
                                   dir)
                          .Wait(kPatience);
    EXPECT_EQ(r.out, "0\n") << r.err;
    ExpectOldOrNewOutputsOnly(dir, reference, 0);
}

TEST(Ends, ClosedStandardDescriptorsAreNoFailure) {
    const std::string log = GeneratedLog(20);
    Reference reference(log);
    for (const char* closing : {"<&-", ">&-", "2>&-", "<&- >&- 2>&-"}) {
        Scene scene(log);
        ProcessResult r =
            RunShell(scene.dir.path(), std::string("exec \"$0\" -D ") + closing);
        EXPECT_EQ(r.exit_status, 0) << closing << ": " << r.err;
        ExpectOldOrNewOutputsOnly(scene.dir.path(), reference, 0);
    }
}

TEST(Ends, AFileSizeLimitIsAFullDiskNamingItsFile) {
    const std::string log = GeneratedLog(300);
    Reference reference(log);
    Scene scene(log);
    // 40 blocks of 512 bytes: the log is read, a work file outgrows the limit.
    ProcessResult r = RunShell(scene.dir.path(), "ulimit -f 40; exec \"$0\" -D");
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err.rfind("zebu: Disk full: ZEBUTmp", 0), 0u) << r.err;
    ExpectOldOrNewOutputsOnly(scene.dir.path(), reference, 1);
}

// ---- runs killed outright ----

// Two runs killed with SIGKILL, one while it copies a compressed log and one in its sort stage,
// then one good run: only the log and the outputs remain.
TEST(KilledRuns, TheNextRunLeavesOnlyTheLogAndTheOutputs) {
    const std::string log = GeneratedLog(2000);
    Reference reference(log);
    Scene scene(log);
    const fs::path dir = scene.dir.path();
    TempDir tools;
    WriteFile(tools / "FD.LOG", log);
    ASSERT_EQ(RunProcess("/bin/gzip", {"FD.LOG"}, tools.path()).exit_status, 0);
    // A gzip that hands over the whole log, then stays as a slow decompressor would.
    WriteScript(tools / "gzip", "/bin/gzip \"$@\"\n" + kStayWhileTheRunLives);
    WriteSleepingSort(tools.path(), false);
    const std::map<std::string, std::string> slow = {{"PATH", tools.path().string()}};

    StartedProcess copying =
        StartProcess(ZEBU_BINARY, {"-D", "LOG=" + (tools / "FD.LOG.gz").string()}, dir, slow);
    EXPECT_TRUE(Eventually([&] { return FileNames(dir).size() > kJustTheOutputs.size(); }));
    ::kill(copying.pid, SIGKILL);
    copying.Wait(kPatience);

    StartedProcess sorting = StartProcess(ZEBU_BINARY, {"-D"}, dir, slow);
    EXPECT_TRUE(Eventually([&] { return !SortPids(tools.path()).empty(); }));
    ::kill(sorting.pid, SIGKILL);
    sorting.Wait(kPatience);
    EXPECT_GT(FileNames(dir).size(), kJustTheOutputs.size()) << "the kills left nothing to clean";

    ProcessResult r = RunZebu(dir);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    ExpectOldOrNewOutputsOnly(dir, reference, 0);
}


}  // namespace
}  // namespace zebu::testing
