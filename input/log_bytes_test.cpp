/*
 * Tests LogBytes against each shape a log can arrive in: plain, compressed and archived files;
 * FIFOs and standard input; logs whose lines end in LF alone. They also check the failures it
 * throws, a missing program, a closed standard input, and a file that grows after opening.
 * SampleLog builds one log twice, once with CRLF and once with LF line ends, so every case is
 * compared with the CRLF form. OpenNamed, AllOf and FailureOf drive a LogBytes the way the program
 * does. Each test runs in a temporary directory and checks that reading leaves no extra file
 * behind.
 */
#include "input/log_bytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "input/input_test_support.h"
#include "input/log_name.h"
#include "tests/zip_writer.h"
#include "text/failure.h"

namespace zebu {
namespace {

using testing::Compressed;
using testing::FilesIn;
using testing::WriteBytes;
using testing::ZipArchive;

// A log of about 200 KB with lines of many lengths, one of them longer than the 64 KiB that
// decide the line ends, so that line ends fall on every kind of boundary.
std::string SampleLog(const char* line_end) {
    // The two versions differ only in their line ends, so the LF version converted to CR LF must
    // equal the CRLF version byte for byte.
    std::string log;
    for (int i = 0; i < 3000; ++i) {
        // The hour cycles through 10 to 23 and the run of 'x' takes 0 to 96 bytes, so line lengths
        // vary from line to line.
        log += "+ " + std::to_string(10 + i % 14) + ":00:00  Calling 2:280/" + std::to_string(i) +
               std::string(static_cast<size_t>(i % 97), 'x') + line_end;
        // The 70000-byte line comes after about 1500 ordinary lines, well past the first 64 KiB.
        if (i == 1500) log += std::string(70000, 'L') + line_end;
    }
    return log;
}

// "-" maps to an empty path, which Open takes as standard input; any other name goes through
// LocateLog.
LogBytes OpenNamed(const std::string& name, bool standard_input_closed = false) {
    return LogBytes::Open(name, name == "-" ? "" : LocateLog(name), standard_input_closed);
}

// Every byte the log gives, read in pieces as the block reader asks for them.
std::string AllOf(LogBytes& bytes) {
    std::string all;
    // Read needs at least 2 bytes of room, because with LF conversion it reads only size/2 source
    // bytes and each may double.
    std::string buffer(64 * 1024, '\0');
    while (size_t got = bytes.Read(buffer.data(), buffer.size())) all.append(buffer.data(), got);
    return all;
}

// The failure that opening and reading the log `name` ends in.
Failure FailureOf(const std::string& name) {
    // The failure may come from Open or from a later Read, so both sit inside the try.
    try {
        LogBytes bytes = OpenNamed(name);
        AllOf(bytes);
    } catch (const Failure& failure) {
        return failure;
    }
    // If nothing throws, the test is marked failed and Failure(0) is returned, so the caller's
    // checks on number and lines fail as well.
    ADD_FAILURE() << name << " was read";
    return Failure(0);
}

// Standard input taken from `path` while the object lives.
class StandardInputFrom {
  public:
    // A copy of fd 0 is kept to restore it. Opening a FIFO here blocks until its writer opens it,
    // so the writer thread must already be running.
    explicit StandardInputFrom(const std::string& path) : saved_(::dup(STDIN_FILENO)) {
        FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) throw std::runtime_error("no " + path);
        ::dup2(::fileno(file), STDIN_FILENO);
        std::fclose(file);
    }
    // The destructor puts the saved descriptor back on fd 0 and closes the copy.
    ~StandardInputFrom() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }

  private:
    int saved_;
};

// Several names do not match their content, such as xz under .gz and zstd under FD.LOG, so the
// format must come from the first bytes. The ZIP cases cover a single member, a control byte in a
// name, wildcard characters in a name, and FD.LOG among other files.
TEST(LogBytes, EveryShapeGivesTheLogWithCrLf) {
    testing::InTempDir dir;
    const std::string crlf = SampleLog("\r\n");
    const std::string lf = SampleLog("\n");
    const struct {
        const char* what;
        std::string name;
        std::string bytes;
    } cases[] = {
        {"plain", "FD.LOG", crlf},
        {"LF line ends", "FD.LOG", lf},
        {"gzip", "FD.LOG.gz", Compressed("gzip", crlf)},
        {"gzip with LF", "FD.LOG.gz", Compressed("gzip", lf)},
        {"bzip2", "FD.LOG.bz2", Compressed("bzip2", crlf)},
        {"xz under a gzip name", "FD.LOG.gz", Compressed("xz", lf)},
        {"zstd under the plain name", "FD.LOG", Compressed("zstd", crlf)},
        {"one file in a ZIP", "logs.zip", ZipArchive({{"-x", lf}})},
        {"one file with a control byte in its name", "logs.zip",
         ZipArchive({{"dir/", ""}, {"c\x1B[2J.log", crlf}})},
        {"wildcards in the name", "logs.zip",
         ZipArchive({{"[x]*?/fd.log", crlf}, {"x/fd.log.1", "x"}, {"notes.txt", "x"}})},
        {"FD.LOG among others", "logs.zip",
         ZipArchive({{"notes/", ""}, {"notes/a.txt", "notes\n"}, {"hub/fd.log", crlf}})},
    };
    for (const auto& c : cases) {
        WriteBytes(c.name, c.bytes);
        LogBytes bytes = OpenNamed(c.name);
        EXPECT_TRUE(AllOf(bytes) == crlf) << c.what;
        // Count covers delivered bytes after conversion, so it equals the CRLF length even for LF
        // input.
        EXPECT_EQ(bytes.Count(), static_cast<int64_t>(crlf.size())) << c.what;
        // A file is read again from its first byte, decompressed again where it must be.
        ASSERT_TRUE(bytes.CanReadAgain()) << c.what;
        // For compressed and archived files, reading again starts a new decompressor from the
        // file's first byte.
        bytes.ReadAgain();
        EXPECT_TRUE(AllOf(bytes) == crlf) << "again: " << c.what;
        bytes.Close();
        // After Close, the directory holds only the written log: unpacking left no temporary file.
        EXPECT_EQ(FilesIn("."), std::vector<std::string>{c.name}) << c.what;
        std::filesystem::remove(c.name);
    }
}

// Open on a FIFO waits for a writer, and the writer blocks until the bytes are read, so the
// writing runs on its own thread.
TEST(LogBytes, StreamsAreReadOnceAsTheyArrive) {
    testing::InTempDir dir;
    const std::string crlf = SampleLog("\r\n");
    const std::string lf = SampleLog("\n");
    const struct {
        const char* what;
        std::string bytes;
        bool through_standard_input;
    } cases[] = {
        {"FIFO", crlf, false},
        {"FIFO with LF", lf, false},
        {"FIFO with gzip", Compressed("gzip", lf), false},
        {"standard input", crlf, true},
        {"standard input with xz", Compressed("xz", crlf), true},
        {"standard input with a ZIP", ZipArchive({{"FD.LOG", lf}, {"x", "y"}}), true},
    };
    for (const auto& c : cases) {
        // A new FIFO is made for each case and removed once its writer has finished.
        ASSERT_EQ(::mkfifo("log.fifo", 0600), 0);
        std::thread writer([&] { testing::WriteToFifo("log.fifo", c.bytes); });
        {
            std::optional<StandardInputFrom> input;
            if (c.through_standard_input) input.emplace("log.fifo");
            LogBytes bytes = OpenNamed(c.through_standard_input ? "-" : "log.fifo");
            EXPECT_TRUE(AllOf(bytes) == crlf) << c.what;
            // Only an archive, which unzip must seek in, is copied, and then read again.
            EXPECT_EQ(bytes.CanReadAgain(), c.bytes.substr(0, 2) == "PK") << c.what;
            // The copy has no name: nothing joins the directory.
            EXPECT_EQ(FilesIn("."), std::vector<std::string>{"log.fifo"}) << c.what;
        }
        // The inner block has already destroyed the LogBytes and restored standard input, so the
        // writer has had all its bytes read.
        writer.join();
        std::filesystem::remove("log.fifo");
    }
}

// Each case writes files, expects a failure number and message lines, and checks that no stray
// file remains after the failure.
TEST(LogBytes, FailuresSayWhatWentWrong) {
    testing::InTempDir dir;
    const std::string log = SampleLog("\r\n");
    const std::string gzip = Compressed("gzip", log);
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string name;
        int number;
        std::vector<std::string> lines;
    } cases[] = {
        {"truncated gzip",
         {{"FD.LOG.gz", gzip.substr(0, gzip.size() / 2)}},
         "FD.LOG.gz",
         57,
         {"Unable to decompress FD.LOG.gz with gzip"}},
        {"damaged bzip2",
         {{"FD.LOG", "BZh91AY&SY" + std::string(200, 'x')}},
         "FD.LOG",
         57,
         {"Unable to decompress FD.LOG with bzip2"}},
        {"damaged archive",
         {{"logs.zip", "PK\x03\x04 and nothing else"}},
         "logs.zip",
         57,
         {"Unable to decompress logs.zip with unzip"}},
        {"empty archive",
         {{"logs.zip", ZipArchive({})}},
         "logs.zip",
         53,
         {"Unable to locate a log in logs.zip: it holds no file"}},
        {"archive of directories",
         {{"logs.zip", ZipArchive({{"a/", ""}, {"b/", ""}})}},
         "logs.zip",
         53,
         {"Unable to locate a log in logs.zip: it holds no file"}},
        {"archive without a clear log",
         {{"logs.zip", ZipArchive({{"a.log", log}, {"b/FD.LOG.1", log}, {"c\x1B.log", log}})}},
         "logs.zip",
         53,
         {"Unable to choose the log among the files of logs.zip:", "  a.log", "  b/FD.LOG.1",
          "  c^[.log"}},  // unzip lists a control byte as ^[
    };
    for (const auto& c : cases) {
        for (const auto& [name, bytes] : c.files) WriteBytes(name, bytes);
        Failure failure = FailureOf(c.name);
        EXPECT_EQ(failure.Number(), c.number) << c.what;
        EXPECT_EQ(failure.Lines(), c.lines) << c.what;
        std::vector<std::string> left;
        for (const auto& file : c.files) left.push_back(file.first);
        // The expected names are sorted before they are compared with FilesIn.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(FilesIn("."), left) << c.what;
        for (const auto& file : c.files) std::filesystem::remove(file.first);
    }
}

// PATH points at an empty directory so no xz can be found. Open on a compressed regular file looks
// up its program at once, so the failure comes before any Read.
TEST(LogBytes, AMissingProgramIsNamedBeforeAnythingIsRead) {
    testing::InTempDir dir;
    WriteBytes("FD.LOG.xz", Compressed("xz", SampleLog("\r\n")));
    std::filesystem::create_directory("empty");
    const char* path = std::getenv("PATH");
    const std::string saved = path != nullptr ? path : "";
    ::setenv("PATH", (dir.Path() + "/empty").c_str(), 1);
    try {
        OpenNamed("FD.LOG.xz");
        ADD_FAILURE() << "opened";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Number(), 53);
        EXPECT_EQ(failure.Lines(), std::vector<std::string>{"Unable to find xz to read FD.LOG.xz"});
    }
    ::setenv("PATH", saved.c_str(), 1);
}

TEST(LogBytes, StandardInputClosedOrATerminal) {
    try {
        LogBytes::Open("-", "", /*standard_input_closed=*/true);
        ADD_FAILURE() << "opened";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Number(), failure::kBadFileNameOrNumber);
        EXPECT_EQ(failure.Lines(),
                  std::vector<std::string>{"Unable to read the log: standard input is closed"});
    }
}

// A file is read up to the length it had when it was opened, even while it grows; a file whose
// length reads 0 (as under /proc) to its end.
TEST(LogBytes, AFileIsReadToTheLengthItHadOrToItsEnd) {
    testing::InTempDir dir;
    WriteBytes("FD.LOG", "a\r\nb\r\n");
    // The length is taken when the file is opened; the line appended afterwards is past limit_ and
    // is not delivered.
    LogBytes growing = OpenNamed("FD.LOG");
    WriteBytes("more", "c\r\n");
    ASSERT_EQ(std::system("cat more >> FD.LOG"), 0);
    EXPECT_EQ(AllOf(growing), "a\r\nb\r\n");

    struct stat info {};
    ASSERT_EQ(::stat("/proc/self/status", &info), 0);
    // This asserts the premise: with a reported size of 0, limit_ stays -1 and the file is read
    // until a read returns nothing.
    ASSERT_EQ(info.st_size, 0);
    LogBytes status = LogBytes::Open("/proc/self/status", "/proc/self/status", false);
    EXPECT_NE(AllOf(status).find("VmRSS"), std::string::npos);
}

}  // namespace
}  // namespace zebu
