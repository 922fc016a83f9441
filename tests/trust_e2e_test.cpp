// What a sysop trusts zebu with: whatever happens to a run (a signal at any stage, a full file
// system, other runs in the same directory, files planted under its names), the last good report
// and data file survive whole, and nothing of the run is left behind.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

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
const std::string kOldReport = "yesterday's report\r\n";
const std::string kOldData = "yesterday's data\r\n";

// A log of `sessions` mail sessions, each with mail packets, ordinary file transfers, a cost
// line and an undialable node, so that the scan, the sort and the report all have work.
std::string GeneratedLog(int sessions) {
    std::string log = "----------  Thu 04 Jul 91, FD 2.0\r\n";
    for (int i = 0; i < sessions; ++i) {
        std::string node = "2:" + std::to_string(200 + i % 97) + "/" + std::to_string(i % 1009);
        std::string file = "F" + std::to_string(i % 100000) + ".ZIP";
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

// The size of the run's unpublished report (a hidden file beside ZEBURpt.Txt), 0 while none.
uintmax_t UnpublishedReportSize(const fs::path& dir) {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(dir, ignored)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(".ZEBURpt.Txt.", 0) == 0) return entry.file_size(ignored);
    }
    return 0;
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

// ---- a signal at any moment ----

enum class Moment { Scan, Sort, Report };

struct SignalCase {
    const char* name;
    int signal;
    Moment moment;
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
    // A sort that sleeps gives the sort stage a moment that lasts; the process ids it leaves
    // (a file for each sort, as several may run at once, renamed into place when written) show
    // whether any outlives the run.
    TempDir tools;
    std::map<std::string, std::string> environment;
    if (c.moment == Moment::Sort) {
        const std::string pid_file = (tools / "pid.").string() + "$$";
        WriteFile(tools / "sort", "#!/bin/sh\necho $$ >\"" + pid_file + ".tmp\"\n/bin/mv \"" +
                                      pid_file + ".tmp\" \"" + pid_file +
                                      "\"\nexec /bin/sleep 60\n");
        ::chmod((tools / "sort").c_str(), 0755);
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
                return UnpublishedReportSize(dir) > 4000;  // Part I rows are being written
        }
        return false;
    });
    ::kill(run.pid, c.signal);
    ProcessResult r = run.Wait(kPatience);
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
                                           SignalCase{"HupDuringReport", SIGHUP, Moment::Report}),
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

// ---- files planted under the run's names ----

// Another user of a shared directory plants links and FIFOs under the names the run writes: no
// write goes through a link, no FIFO blocks the run, and the targets stay as they were.
TEST(PlantedFiles, LinksAndFifosUnderTheRunsNamesAreReplacedNotFollowed) {
    const std::string log = GeneratedLog(50);
    Reference reference(log);
    Scene scene(log);
    const fs::path dir = scene.dir.path();
    TempDir elsewhere;
    for (const char* target : {"precious1", "precious2", "precious3"})
        WriteFile(elsewhere / target, "precious\n");
    fs::remove(dir / "ZEBURpt.Txt");
    fs::create_symlink(elsewhere / "precious1", dir / "ZEBURpt.Txt");
    fs::create_symlink(elsewhere / "precious2", dir / "ZEBUTmpC.$$$");
    fs::create_symlink(elsewhere / "precious3", dir / "ZEBUTmpF.$$S");
    ASSERT_EQ(::mkfifo((dir / "ZEBUTmp.$$$").c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo((dir / "ZEBUTmpU.$$S").c_str(), 0666), 0);

    ProcessResult r = RunZebu(dir);
    ASSERT_NE(r.exit_status, kTimedOut) << "a planted FIFO blocked the run";
    EXPECT_EQ(r.exit_status, 0) << r.err;
    for (const char* target : {"precious1", "precious2", "precious3"})
        EXPECT_EQ(ReadFile(elsewhere / target), "precious\n") << target;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "ZEBURpt.Txt")));
    EXPECT_TRUE(ReadFile(dir / "ZEBURpt.Txt") == reference.report);
    EXPECT_EQ(FileNames(dir), kJustTheOutputs);
}

}  // namespace
}  // namespace zebu::testing
