// One log in every shape a sysop may hand it over: a plain file, standard input, a process
// substitution, compressed four ways (under misleading names too), inside a ZIP archive, with
// LF line ends, under a name in other letters. Every shape gives the same report and the same
// data file; a damaged log fails clearly and leaves the previous outputs and nothing else. No
// input fills the memory or the disk, and a run that waits for its log holds up no other run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/process.h"
#include "tests/zip_writer.h"

namespace zebu::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr long kMemoryLimitKb = 16 * 1024;
#ifdef ZEBU_SANITIZED
constexpr bool kMemoryIsMeasured = false;  // the sanitizers' shadow memory is not the program's
#else
constexpr bool kMemoryIsMeasured = true;
#endif

std::string ReplacedEverywhere(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The example log sixteen times over, each time with its nodes of net 104 in a net of their own:
// about 120 KB, more than the first bytes that decide the line ends and many reader blocks.
std::string GeneratedLog() {
    const std::string example = ReadFile(fs::path(ZEBU_EXAMPLES_DIR) / "FD.LOG");
    std::string log;
    for (int i = 0; i < 16; ++i)
        log += ReplacedEverywhere(example, "1:104/", "1:" + std::to_string(104 + i) + "/");
    return log;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The log's sources, made once: the log with CR LF ($1), with LF ($2), in a ZIP archive among
// other files ($3), and that archive without it ($4), as the scripts below receive them.
class LogShapes : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        sources_ = new TempDir;
        const std::string log = GeneratedLog();
        ASSERT_GT(log.size(), 100'000u);
        WriteFile(*sources_ / "crlf.log", log);
        WriteFile(*sources_ / "lf.log", ReplacedEverywhere(log, "\r\n", "\n"));
        const std::vector<ZipMember> others = {
            {"README", "Mailer logs\n"}, {"old/", ""}, {"old/FD.LOG.1", "----------\r\n"}};
        std::vector<ZipMember> with_log = others;
        with_log.push_back({"FD.LOG", log});
        WriteFile(*sources_ / "logs.zip", ZipArchive(with_log));
        WriteFile(*sources_ / "others.zip", ZipArchive(others));
        WriteFile(*sources_ / "one.zip", ZipArchive({{"old/", ""}, {"fd\x1B[2J.log", log}}));
    }
    static void TearDownTestSuite() {
        delete sources_;
        sources_ = nullptr;
    }

    // Runs `script` with bash in `directory`: $0 is zebu, $1 to $5 the sources.
    static ProcessResult RunScript(const std::string& script, const fs::path& directory) {
        return RunProcess("/bin/bash",
                          {"-c", script, ZEBU_BINARY, (*sources_ / "crlf.log").string(),
                           (*sources_ / "lf.log").string(), (*sources_ / "logs.zip").string(),
                           (*sources_ / "others.zip").string(), (*sources_ / "one.zip").string()},
                          directory);
    }

    static TempDir* sources_;
};

TempDir* LogShapes::sources_ = nullptr;

TEST_F(LogShapes, EveryShapeGivesTheSameReportAndDataFile) {
    struct Case {
        const char* what;
        std::string prepare;   // a bash script that puts the log in place
        std::string run;       // a bash script that runs zebu
        std::string log_name;  // as the report's first line shows it
    } cases[] = {
        {"plain file", "cp \"$1\" FD.LOG", "\"$0\" -D", "FD.LOG"},
        {"standard input", "", "cat \"$1\" | \"$0\" -D LOG=-", "-"},
        {"process substitution", "", "\"$0\" -D LOG=<(cat \"$1\")", "/dev/fd/"},
        {"gzip", "gzip -c \"$1\" > FD.LOG.gz", "\"$0\" -D LOG=FD.LOG.gz", "FD.LOG.gz"},
        {"bzip2", "bzip2 -c \"$1\" > FD.LOG.bz2", "\"$0\" LOG=FD.LOG.bz2 -D", "FD.LOG.bz2"},
        {"xz called .gz", "xz -c \"$1\" > FD.LOG.gz", "\"$0\" -D LOG=FD.LOG.gz", "FD.LOG.gz"},
        {"zstd called FD.LOG", "zstd -q -c \"$2\" > FD.LOG", "\"$0\" -D", "FD.LOG"},
        {"gzip on standard input", "", "gzip -c \"$2\" | \"$0\" -D LOG=-", "-"},
        {"ZIP archive", "cp \"$3\" logs.zip", "\"$0\" -D LOG=logs.zip", "logs.zip"},
        {"ZIP archive on standard input", "", "\"$0\" -D LOG=- < \"$3\"", "-"},
        {"one file named with a control byte", "", "\"$0\" -D LOG=\"$5\"", "/"},
        {"LF line ends", "cp \"$2\" FD.LOG", "\"$0\" -D", "FD.LOG"},
        {"name in other letters", "cp \"$1\" fd.log", "\"$0\" -D", "FD.LOG"},
        {"switches in the path", "mkdir fido-hub-l-d-sn && cp \"$1\" fido-hub-l-d-sn/FD.LOG",
         "\"$0\" -D LOG=fido-hub-l-d-sn/FD.LOG", "fido-hub-l-d-sn/FD.LOG"},
    };
    std::vector<std::string> reference_report;
    std::string reference_data;
    for (const auto& c : cases) {
        TempDir dir;
        ASSERT_EQ(RunScript(c.prepare, dir.path()).exit_status, 0) << c.what;
        std::vector<std::string> inputs = FileNames(dir.path());
        ProcessResult r = RunScript(c.run, dir.path());
        EXPECT_EQ(r.exit_status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(r.out, "Finished Output: ZEBURpt.Txt\n") << c.what;
        EXPECT_EQ(r.err, "") << c.what;

        std::vector<std::string> report = Lines(ReadFile(dir / "ZEBURpt.Txt"));
        std::string data = ReadFile(dir / "ZEBURpt.Dat");
        ASSERT_GT(report.size(), 40u) << c.what;
        // The log-name line shows the name as typed; every other line is the same.
        EXPECT_EQ(report[1].rfind(c.log_name, 0), 0u) << c.what << ": " << report[1];
        if (reference_report.empty()) {
            reference_report = report;
            reference_data = data;
            EXPECT_NE(data.find("1:115/56"), std::string::npos);  // the last copy's nodes
        } else {
            ASSERT_EQ(report.size(), reference_report.size()) << c.what;
            for (size_t i = 0; i < report.size(); ++i) {
                if (i == 1) continue;
                EXPECT_EQ(report[i], reference_report[i]) << c.what << " line " << i;
            }
            EXPECT_TRUE(data == reference_data) << c.what;
        }
        // Nothing but the outputs joins the inputs: no private copy is left.
        std::vector<std::string> expected = inputs;
        expected.push_back("ZEBURpt.Dat");
        expected.push_back("ZEBURpt.Txt");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(FileNames(dir.path()), expected) << c.what;
    }
}

TEST_F(LogShapes, SwitchesInTheLogPathStayOff) {
    for (const char* directory : {"fido-hub", "fido-lists", "fido-data", "mail-sn"}) {
        TempDir dir;
        fs::create_directory(dir / directory);
        fs::copy_file(*sources_ / "crlf.log", dir / directory / "FD.LOG");
        ProcessResult r =
            RunProcess(ZEBU_BINARY, {"LOG=" + std::string(directory) + "/FD.LOG"}, dir.path());
        EXPECT_EQ(r.exit_status, 0) << directory;
        // No help screen, no listing after the finished line, no data file.
        EXPECT_EQ(r.out, "Finished Output: ZEBURpt.Txt\n") << directory;
        EXPECT_EQ(r.err, "") << directory;
        EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"ZEBURpt.Txt", directory}));
    }
}

TEST_F(LogShapes, ADamagedLogFailsAndLeavesThePreviousOutputs) {
    struct Case {
        const char* what;
        std::string prepare;
        std::string run;
        std::string err;
    } cases[] = {
        {"truncated gzip",
         "gzip -c \"$1\" | head -c $(($(gzip -c \"$1\" | wc -c) / 2)) > FD.LOG.gz",
         "\"$0\" -D LOG=FD.LOG.gz",
         "zebu: Device I/O error\nzebu: Unable to decompress FD.LOG.gz with gzip\n"},
        {"truncated gzip on standard input", "",
         "gzip -c \"$1\" | head -c $(($(gzip -c \"$1\" | wc -c) / 2)) | \"$0\" -D LOG=-",
         "zebu: Device I/O error\nzebu: Unable to decompress standard input with gzip\n"},
        {"no decompressor", "xz -c \"$1\" > FD.LOG.xz", "PATH= \"$0\" -D LOG=FD.LOG.xz",
         "zebu: File not found\nzebu: Unable to find xz to read FD.LOG.xz\n"},
        {"archive without FD.LOG", "cp \"$4\" logs.zip", "\"$0\" -D LOG=logs.zip",
         "zebu: File not found\nzebu: Unable to choose the log among the files of logs.zip:\n"
         "zebu:   README\nzebu:   old/FD.LOG.1\n"},
        {"several files in other letters", "cp \"$1\" fd.log && cp \"$1\" Fd.Log", "\"$0\" -D",
         "zebu: File not found\nzebu: Unable to locate file FD.LOG\n"
         "zebu: Several files differ from it only in letter case:\nzebu:   Fd.Log\nzebu:   "
         "fd.log\n"},
        {"an empty log", "", "\"$0\" -D LOG=- < /dev/null",
         "zebu: Input past end of file\nzebu: - holds no line of a mailer log\n"},
        {"a program for a log", "head -c 2000 \"$0\" > FD.LOG", "\"$0\" -D",
         "zebu: Input past end of file\nzebu: FD.LOG holds no line of a mailer log\n"},
        {"standard input closed", "", "\"$0\" -D LOG=- <&-",
         "zebu: Bad file name or number\nzebu: Unable to read the log: standard input is closed\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WriteFile(dir / "ZEBURpt.Txt", "the previous report\r\n");
        WriteFile(dir / "ZEBURpt.Dat", "the previous data\r\n");
        ASSERT_EQ(RunScript(c.prepare, dir.path()).exit_status, 0) << c.what;
        std::vector<std::string> before = FileNames(dir.path());
        ProcessResult r = RunScript(c.run, dir.path());
        EXPECT_EQ(r.exit_status, 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(ReadFile(dir / "ZEBURpt.Txt"), "the previous report\r\n") << c.what;
        EXPECT_EQ(ReadFile(dir / "ZEBURpt.Dat"), "the previous data\r\n") << c.what;
        // No private copy and no work file is left.
        EXPECT_EQ(FileNames(dir.path()), before) << c.what;
    }
}

// Inputs without end or without line ends: memory stays small, nothing is written into the
// directory, and a signal leaves nothing behind.
TEST(LogLimits, EndlessAndLineLessInputsKeepMemorySmallAndWriteNothing) {
    TempDir dir;
    StartedProcess endless = StartProcess(ZEBU_BINARY, {"LOG=/dev/zero"}, dir.path());
    std::this_thread::sleep_for(3s);  // reading all the while
    ASSERT_EQ(::kill(endless.pid, SIGTERM), 0);
    ProcessResult stopped = endless.Wait(60s);
    EXPECT_EQ(stopped.exit_status, 128 + SIGTERM);
    if (kMemoryIsMeasured) {
        EXPECT_LT(stopped.peak_memory_kb, kMemoryLimitKb);
    }
    EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{});

    // 300 MB of NULs, as a crashed disk leaves them: one line without end, of which a MiB is
    // kept; read from a file and through a pipe.
    TempDir sources;
    WriteFile(sources / "nul.log", "");
    ASSERT_EQ(::truncate((sources / "nul.log").c_str(), 300'000'000), 0);
    for (const std::string& run : {std::string("\"$0\" LOG=\"$1\""), std::string("cat \"$1\" | \"$0\" LOG=-")}) {
        WriteFile(dir / "ZEBURpt.Txt", "the previous report\r\n");
        ProcessResult r = RunProcess("/bin/bash", {"-c", run, ZEBU_BINARY, (sources / "nul.log").string()},
                                     dir.path());
        EXPECT_EQ(r.exit_status, 1) << run;
        EXPECT_NE(r.err.find("holds no line of a mailer log"), std::string::npos) << r.err;
        if (kMemoryIsMeasured) {
            EXPECT_LT(r.peak_memory_kb, kMemoryLimitKb) << run;
        }
        EXPECT_EQ(FileNames(dir.path()), std::vector<std::string>{"ZEBURpt.Txt"}) << run;
    }
}

// A small file system of its own (tmpfs), mounted for the test and gone after it.
class SmallFileSystem {
  public:
    explicit SmallFileSystem(const fs::path& at, const char* size) : at_(at) {
        fs::create_directory(at_);
        const std::string options = std::string("size=") + size;
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    // Free bytes, as an unprivileged writer sees them.
    uint64_t Available() const {
        struct statvfs info {};
        ::statvfs(at_.c_str(), &info);
        return uint64_t{info.f_bavail} * info.f_frsize;
    }

  private:
    fs::path at_;
    bool mounted_ = false;
};

// The least free space seen on `file_system` while `run` runs.
uint64_t LeastFreeDuring(const SmallFileSystem& file_system, const std::function<void()>& run) {
    std::atomic<bool> done{false};
    std::atomic<uint64_t> least{file_system.Available()};
    std::thread watcher([&] {
        while (!done) {
            least = std::min<uint64_t>(least, file_system.Available());
            std::this_thread::sleep_for(2ms);
        }
    });
    run();
    done = true;
    watcher.join();
    return least;
}

// A gzip bomb in a 40 MB file system: a log of NULs is read without any copy; a log of lines with
// no day header, piped in, is copied only down to the reserve (2 MB here), then the run fails
// saying why. The file system never fills, and nothing is left.
TEST(LogLimits, AGzipBombNeverFillsTheFileSystem) {
    TempDir dir;
    SmallFileSystem small(dir / "small", "40m");
    if (!small.Mounted()) GTEST_SKIP() << "mounting a tmpfs needs root (CAP_SYS_ADMIN)";
    const fs::path work = dir / "small";
    ASSERT_EQ(RunProcess("/bin/bash",
                         {"-c", "head -c 200000000 /dev/zero | gzip -1 > nul.gz && "
                                "yes '+ 12:00:00  a line of a log without a day header' | "
                                "head -c 200000000 | gzip -1 > lines.gz"},
                         work)
                  .exit_status,
              0);
    WriteFile(work / "ZEBURpt.Txt", "the previous report\r\n");
    const std::vector<std::string> before = FileNames(work);
    const uint64_t free_before = small.Available();
    const uint64_t reserve = 2 * 1024 * 1024;

    ProcessResult nul;
    uint64_t least = LeastFreeDuring(small, [&] {
        nul = RunProcess(ZEBU_BINARY, {"LOG=nul.gz"}, work);
    });
    EXPECT_EQ(nul.exit_status, 1);
    EXPECT_EQ(nul.err, "zebu: Input past end of file\nzebu: nul.gz holds no line of a mailer log\n");
    EXPECT_GT(least + 64 * 1024, free_before) << "nothing is copied";

    ProcessResult lines;
    least = LeastFreeDuring(small, [&] {
        lines = RunProcess("/bin/bash", {"-c", "\"$0\" LOG=- < lines.gz", ZEBU_BINARY}, work);
    });
    EXPECT_EQ(lines.exit_status, 1);
    EXPECT_EQ(lines.err,
              "zebu: Disk full\nzebu: Unable to copy standard input to read it again:\n"
              "zebu: the current directory would have less than 2 MB free\n");
    EXPECT_GE(least + 256 * 1024, reserve) << "the reserve was kept";
    EXPECT_LT(least, free_before / 2) << "the copy grew";

    EXPECT_EQ(FileNames(work), before);
    EXPECT_EQ(ReadFile(work / "ZEBURpt.Txt"), "the previous report\r\n");
    EXPECT_EQ(small.Available(), free_before);
}

// A run that waits for a FIFO without a writer holds up no other run in the same directory.
TEST(LogLimits, ARunWaitingForItsLogBlocksNoOtherRun) {
    TempDir dir;
    WriteFile(dir / "FD.LOG", ReadFile(fs::path(ZEBU_EXAMPLES_DIR) / "FD.LOG"));
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    StartedProcess waiting = StartProcess(ZEBU_BINARY, {"LOG=fifo"}, dir.path());
    // It opens the FIFO and waits there for a writer.
    const fs::path wchan = "/proc/" + std::to_string(waiting.pid) + "/wchan";
    for (int i = 0; i < 600 && ReadFile(wchan) != "wait_for_partner"; ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ReadFile(wchan), "wait_for_partner");
    ProcessResult other = StartProcess(ZEBU_BINARY, {}, dir.path()).Wait(60s);
    EXPECT_EQ(other.exit_status, 0) << other.err;
    EXPECT_EQ(other.out, "Finished Output: ZEBURpt.Txt\n");
    ASSERT_EQ(::kill(waiting.pid, SIGTERM), 0);
    EXPECT_EQ(waiting.Wait(60s).exit_status, 128 + SIGTERM);
    EXPECT_EQ(FileNames(dir.path()), (std::vector<std::string>{"FD.LOG", "ZEBURpt.Txt", "fifo"}));
}

}  // namespace
}  // namespace zebu::testing
