// One log in every shape a sysop may hand it over: a plain file, standard input, a process
// substitution, compressed four ways (under misleading names too), inside a ZIP archive, with
// LF line ends, under a name in other letters. Every shape gives the same report and the same
// data file; a damaged log fails clearly and leaves the previous outputs and nothing else.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/process.h"
#include "tests/zip_writer.h"

namespace zebu::testing {
namespace {

namespace fs = std::filesystem;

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
    }
    static void TearDownTestSuite() {
        delete sources_;
        sources_ = nullptr;
    }

    // Runs `script` with bash in `directory`: $0 is zebu, $1 to $4 the sources.
    static ProcessResult RunScript(const std::string& script, const fs::path& directory) {
        return RunProcess("/bin/bash",
                          {"-c", script, ZEBU_BINARY, (*sources_ / "crlf.log").string(),
                           (*sources_ / "lf.log").string(), (*sources_ / "logs.zip").string(),
                           (*sources_ / "others.zip").string()},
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

}  // namespace
}  // namespace zebu::testing
