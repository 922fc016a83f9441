/*
 * Tests how a log name becomes a file the passes can read: the signature check, the LF-alone
 * check, the line-end converter under every way of cutting its input, case-insensitive name
 * matching, the choice and escaping of a ZIP member, the layout of the lines below the error box,
 * and OpenLogSource end to end. The end-to-end tests run in the LogSourceTest fixture, which moves
 * into a directory of its own so that private copies land there and can be counted, and captures
 * the plain error lines in memory. Several helpers shell out to gzip, bzip2, xz, zstd and unzip,
 * so these must be on PATH.
 */
#include "scan/log_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/zip_writer.h"
#include "text/failure.h"

namespace zebu {
namespace {

namespace fs = std::filesystem;
using testing::ZipArchive;
using testing::ZipMember;

// Binary mode keeps CR LF as it is, so the comparisons see the exact bytes the passes would read.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The temporary stream is flushed and closed at the end of this statement; for a FIFO that close
// is what gives the reader its end of file.
void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A log of about 200 KB with lines of many lengths, one of them longer than the 64 KiB that
// decide the line ends, so that line ends fall on every kind of boundary.
std::string SampleLog(const char* line_end) {
    std::string log;
    for (int i = 0; i < 3000; ++i) {
        log += "+ " + std::to_string(10 + i % 14) + ":00:00  Calling 2:280/" + std::to_string(i) +
               std::string(static_cast<size_t>(i % 97), 'x') + line_end;
        if (i == 1500) log += std::string(70000, 'L') + line_end;
    }
    return log;
}

// `bytes` compressed by `program` (gzip, bzip2, xz, zstd) with its default settings.
std::string Compressed(const std::string& program, const std::string& bytes) {
    // The process id keeps concurrent test runs from sharing the file; `-c` makes the program
    // write to standard output, which the shell sends to `out`. A failing command is recorded but
    // whatever was written is still returned.
    fs::path in = fs::temp_directory_path() / ("zebu_source_in_" + std::to_string(::getpid()));
    fs::path out = in;
    out += ".packed";
    WriteAll(in, bytes);
    std::string command = program + " -c < '" + in.string() + "' > '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::string packed = ReadAll(out);
    fs::remove(in);
    fs::remove(out);
    return packed;
}

// Sorted so that the comparisons do not depend on the order the directory lists its entries in.
std::vector<std::string> FilesIn(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Besides one full signature per format, a signature cut short, text that only begins with a
// signature's letters, and the empty string must all be Plain.
TEST(LogFormat, IsToldByTheFirstBytes) {
    using std::string_literals::operator""s;
    struct Case {
        std::string bytes;
        LogFormat format;
    } cases[] = {
        {"\x1F\x8B\x08\x00rest"s, LogFormat::Gzip},
        {"BZh91AY&SYrest", LogFormat::Bzip2},
        {"BZh9\x17\x72\x45\x38\x50\x90", LogFormat::Bzip2},  // an empty stream
        {"\xFD"
         "7zXZ\x00rest"s,
         LogFormat::Xz},
        {"\x28\xB5\x2F\xFDrest", LogFormat::Zstd},
        {"\x5A\x2A\x4D\x18rest", LogFormat::Zstd},  // a skippable frame first
        {"PK\x03\x04rest", LogFormat::Zip},
        {"PK\x05\x06rest", LogFormat::Zip},  // an empty archive
        {"----------  Thu 04 Jul 91, FD 2.0\r\n", LogFormat::Plain},
        {"BZh9 is how this log line starts\r\n", LogFormat::Plain},
        {"\xFD"
         "7zXZ",
         LogFormat::Plain},
        {"\x1F\x8B", LogFormat::Plain},
        {"PK\r\n", LogFormat::Plain},
        {"", LogFormat::Plain},
    };
    for (const auto& c : cases) EXPECT_EQ(DetectLogFormat(c.bytes), c.format) << c.bytes;
}

// Checks the real output of the system programs, including bzip2's stream for empty input, rather
// than hand-written signatures.
TEST(LogFormat, TheSystemsCompressorsAreRecognised) {
    const std::string log = SampleLog("\r\n");
    EXPECT_EQ(DetectLogFormat(Compressed("gzip", log)), LogFormat::Gzip);
    EXPECT_EQ(DetectLogFormat(Compressed("bzip2", log)), LogFormat::Bzip2);
    EXPECT_EQ(DetectLogFormat(Compressed("bzip2", "")), LogFormat::Bzip2);
    EXPECT_EQ(DetectLogFormat(Compressed("xz", log)), LogFormat::Xz);
    EXPECT_EQ(DetectLogFormat(Compressed("zstd", log)), LogFormat::Zstd);
    EXPECT_EQ(DetectLogFormat(ZipArchive({{"FD.LOG", log}})), LogFormat::Zip);
}

TEST(LineEnds, LfAloneIsToldFromTheFirstBytes) {
    struct Case {
        std::string bytes;
        bool lf_alone;
    } cases[] = {
        {"a\nb\n", true},       {"\n", true},           {"a\r\nb\r\n", false},
        {"a\nb\r\nc\n", false},  // one CR LF: the lines end in CR LF, the LFs belong to them
        {"a\rb\r", false},      {"no line end", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(LinesEndInLfAlone(c.bytes), c.lf_alone) << c.bytes;
}

// `cuts` must be ascending offsets into `bytes`; every piece goes to the same converter, so its
// state carries over. For "a\r\nb" cut at 2, the pieces are "a\r" and "\nb", and the LF must not
// get a second CR.
std::string ConvertedInPieces(const std::string& bytes, const std::vector<size_t>& cuts) {
    LineEndConverter converter;
    std::string out;
    size_t from = 0;
    for (size_t cut : cuts) {
        converter.Convert(std::string_view(bytes).substr(from, cut - from), out);
        from = cut;
    }
    converter.Convert(std::string_view(bytes).substr(from), out);
    return out;
}

TEST(LineEnds, ConversionIsTheSameWhereverTheBytesAreCut) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"a\nbc\n", "a\r\nbc\r\n"}, {"\n\n", "\r\n\r\n"},
        {"a\r\nb\n", "a\r\nb\r\n"},  // a CR LF stays one line end
        {"a\nb\r", "a\r\nb\r"},      // a lone CR at the end stays as it is
        {"a\rb\n\r", "a\rb\r\n\r"},  // a lone CR inside is an ordinary byte
        {"a\r\r\nb", "a\r\r\nb"},   {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertedInPieces(c.in, {}), c.out) << c.in;
        // Cut once at every place, and into single bytes.
        for (size_t cut = 0; cut <= c.in.size(); ++cut)
            EXPECT_EQ(ConvertedInPieces(c.in, {cut}), c.out) << c.in << " cut at " << cut;
        std::vector<size_t> every;
        for (size_t cut = 1; cut < c.in.size(); ++cut) every.push_back(cut);
        EXPECT_EQ(ConvertedInPieces(c.in, every), c.out) << c.in;
    }
}

// Sets up one case-insensitive match in "one", two in "two", an exact name beside a case variant
// in "exact", and a directory named FD.LOG beside a file in "dirs".
TEST(LogName, DiffersFromTheFileInLetterCaseOnly) {
    fs::path dir = fs::temp_directory_path() / ("zebu_names_" + std::to_string(::getpid()));
    fs::create_directories(dir / "one");
    fs::create_directories(dir / "two");
    fs::create_directories(dir / "exact");
    fs::create_directories(dir / "dirs" / "FD.LOG");
    WriteAll(dir / "one" / "fd.log", "x");
    WriteAll(dir / "two" / "fd.log", "x");
    WriteAll(dir / "two" / "Fd.Log", "x");
    WriteAll(dir / "exact" / "FD.LOG", "x");
    WriteAll(dir / "exact" / "fd.log", "x");
    WriteAll(dir / "dirs" / "fd.log", "x");
    const std::string d = dir.string() + "/";
    using Files = std::vector<std::string>;
    EXPECT_EQ(FilesMatchingLogName(d + "one/FD.LOG"), Files{d + "one/fd.log"});
    EXPECT_EQ(FilesMatchingLogName(d + "one/fd.log"), Files{d + "one/fd.log"});
    // Byte order puts "Fd.Log" before "fd.log", since 'F' sorts before 'f'.
    EXPECT_EQ(FilesMatchingLogName(d + "two/FD.LOG"), (Files{d + "two/Fd.Log", d + "two/fd.log"}));
    // An exact match wins even though "fd.log" also matches in other case.
    EXPECT_EQ(FilesMatchingLogName(d + "exact/FD.LOG"), Files{d + "exact/FD.LOG"});
    // A directory is never the log, whatever its name.
    EXPECT_EQ(FilesMatchingLogName(d + "dirs/FD.LOG"), Files{d + "dirs/fd.log"});
    EXPECT_EQ(FilesMatchingLogName(d + "one"), Files{});
    EXPECT_EQ(FilesMatchingLogName(d + "one/FD.LOG.GZ"), Files{});
    // The directory part is taken as written, so "ONE" is not found where only "one" exists.
    EXPECT_EQ(FilesMatchingLogName(d + "ONE/fd.log"), Files{});  // only the last part
    EXPECT_EQ(FilesMatchingLogName(d + "missing/FD.LOG"), Files{});
    EXPECT_EQ(FilesMatchingLogName(""), Files{});

    // A bare name is looked for in the current directory and given as it was written.
    fs::path before = fs::current_path();
    // The working directory is restored right after; EXPECT_EQ does not return early, so a failing
    // check still reaches the restore.
    fs::current_path(dir / "one");
    EXPECT_EQ(FilesMatchingLogName("FD.LOG"), Files{"fd.log"});
    fs::current_path(before);
    fs::remove_all(dir);
}

// A directory entry never counts; with several files the FD.LOG one is chosen wherever it sits;
// two FD.LOG files, or names that only contain FD.LOG, leave the choice empty.
TEST(Archive, TheMemberThatHoldsTheLog) {
    using Names = std::vector<std::string>;
    struct Case {
        Names names;
        std::string member;
    } cases[] = {
        {{"anything.txt"}, "anything.txt"},
        {{"logs/", "logs/mailer.log"}, "logs/mailer.log"},
        {{"readme.txt", "FD.LOG"}, "FD.LOG"},
        {{"readme.txt", "hub/fd.Log"}, "hub/fd.Log"},
        {{"readme.txt", "other.log"}, ""},
        {{"a/FD.LOG", "b/fd.log"}, ""},
        {{"XFD.LOG", "FD.LOG.1"}, ""},
        {{"logs/"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChooseArchiveMember(c.names), c.member) << ::testing::PrintToString(c.names);
    }
}

// Only a leading "-" is escaped ("a-b" stays as it is), and a backslash is doubled so that unzip
// reads it literally.
TEST(Archive, MemberNamesAreLiteralPatterns) {
    struct Case {
        const char* member;
        const char* pattern;
    } cases[] = {
        {"FD.LOG", "FD.LOG"}, {"-x", "\\-x"}, {"a-b", "a-b"}, {"[a]*?.log", "\\[a\\]\\*\\?.log"},
        {"c\\d", "c\\\\d"},
    };
    for (const auto& c : cases) EXPECT_EQ(LiteralUnzipPattern(c.member), c.pattern);
}

// Without a terminal all 21 lines come back, and the ESC byte in each member name becomes "?".
TEST(BelowTheBox, WithoutTerminalEveryLineIsGivenWhole) {
    std::vector<std::string> texts = {"Unable to choose the log among the files of x.zip:"};
    for (int i = 0; i < 20; ++i) texts.push_back("  member" + std::to_string(i) + "\x1B[2J");
    std::vector<BelowBoxLine> lines = LinesBelowTheBox(texts, false);
    ASSERT_EQ(lines.size(), texts.size());
    EXPECT_EQ(lines[0].row, 15);
    EXPECT_EQ(lines[0].column, 24);
    EXPECT_EQ(lines[20].text, "  member19?[2J");  // no raw control byte reaches the terminal
}

// The first text is 123 characters and runs on over row 16, so the second starts on row 17 and is
// cut to columns 24 to 80, 57 characters. Of the 13 texts, the first and six more take rows 15 to
// 22, and row 23 tells of the 6 left out, 8 lines in all.
TEST(BelowTheBox, OnTheScreenTheLinesAreCutToFit) {
    std::vector<std::string> texts = {"Unable to locate file /" + std::string(100, 'p')};
    texts.push_back("  " + std::string(70, 'n'));
    texts.push_back("  caf\xC3\xA9.log");  // UTF-8 becomes code page 437
    for (int i = 0; i < 10; ++i) texts.push_back("  member" + std::to_string(i));
    std::vector<BelowBoxLine> lines = LinesBelowTheBox(texts, true);
    // The first line runs on over row 16; the others take one row each up to row 23.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].row, 15);
    EXPECT_EQ(lines[0].text, texts[0]);
    EXPECT_EQ(lines[1].row, 17);
    EXPECT_EQ(lines[1].text, "  " + std::string(55, 'n'));  // columns 24 to 80
    EXPECT_EQ(lines[2].text, "  caf\x82.log");
    EXPECT_EQ(lines[5].text, "  member2");
    EXPECT_EQ(lines[6].row, 22);
    EXPECT_EQ(lines[7].row, 23);
    EXPECT_EQ(lines[7].text, "  ... and 6 more");

    // Lines that fit are all shown, the last one on row 23.
    std::vector<std::string> nine = {"first"};
    for (int i = 0; i < 8; ++i) nine.push_back("  m" + std::to_string(i));
    std::vector<BelowBoxLine> shown = LinesBelowTheBox(nine, true);
    ASSERT_EQ(shown.size(), 9u);
    EXPECT_EQ(shown[8].row, 23);
    EXPECT_EQ(shown[8].text, "  m7");
}

// Runs in a directory of its own, where the private copies go, with the failures' plain lines
// captured.
class LogSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Removes whatever an earlier run with the same process id left behind, so that FilesIn
        // sees only this test's files.
        dir_ = fs::temp_directory_path() / ("zebu_source_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        before_ = fs::current_path();
        fs::current_path(dir_);
        console_.plain_out = nullptr;
        // open_memstream updates `err_` and `err_size_` only on a flush or a close, which is why
        // Err flushes first.
        console_.plain_err = ::open_memstream(&err_, &err_size_);
    }
    void TearDown() override {
        // The stream is closed before its buffer is freed, since the close may still write to the
        // buffer; the working directory is restored before the directory is removed.
        std::fclose(console_.plain_err);
        std::free(err_);
        fs::current_path(before_);
        fs::remove_all(dir_);
    }
    std::string Err() {
        std::fflush(console_.plain_err);
        return std::string(err_, err_size_);
    }
    // The failure that opening `name` shows: its number, and its plain lines.
    std::pair<int, std::string> FailureOf(const std::string& name) {
        try {
            OpenLogSource(name, console_);
        } catch (const Failure& f) {
            EXPECT_TRUE(f.IsAlreadyShown()) << name;
            return {f.Number(), Err()};
        }
        ADD_FAILURE() << name << " opened";
        return {0, ""};
    }

    fs::path dir_, before_;
    Console console_;
    char* err_ = nullptr;
    size_t err_size_ = 0;
};

// Each case names its file independently of its content (xz under a gzip name, zstd under the
// plain name), so detection must rest on the bytes alone.
TEST_F(LogSourceTest, EveryShapeOfTheLogGivesItsLinesWithCrLf) {
    const std::string crlf = SampleLog("\r\n");
    const std::string lf = SampleLog("\n");
    const std::string other = "notes\n";
    struct Case {
        const char* what;
        std::string name;
        std::string bytes;
        bool copied;
    } cases[] = {
        {"plain", "FD.LOG", crlf, false},
        {"LF line ends", "FD.LOG", lf, true},
        {"gzip", "FD.LOG.gz", Compressed("gzip", crlf), true},
        {"gzip with LF", "FD.LOG.gz", Compressed("gzip", lf), true},
        {"bzip2", "FD.LOG.bz2", Compressed("bzip2", crlf), true},
        {"xz under a gzip name", "FD.LOG.gz", Compressed("xz", lf), true},
        {"zstd under the plain name", "FD.LOG", Compressed("zstd", crlf), true},
        {"one file in a ZIP", "logs.zip", ZipArchive({{"-x", lf}}), true},
        {"wildcards in the name", "logs.zip", ZipArchive({{"[a]*?\\.log", crlf}}), true},
        {"FD.LOG among others", "logs.zip",
         ZipArchive({{"notes/", ""}, {"notes/a.txt", other}, {"hub/fd.log", crlf}}), true},
    };
    for (const auto& c : cases) {
        WriteAll(c.name, c.bytes);
        {
            // The inner scope ends the source's life before FilesIn runs, which proves the private
            // copy is removed with it.
            LogSource source = OpenLogSource(c.name, console_);
            EXPECT_EQ(source.IsPrivateCopy(), c.copied) << c.what;
            if (!c.copied) {
                EXPECT_EQ(source.Path(), c.name) << c.what;
            }
            // EXPECT_TRUE on `==` keeps a failure from printing both 200 KB logs.
            EXPECT_TRUE(ReadAll(source.Path()) == crlf) << c.what;
            if (c.copied) {
                struct stat info {};
                ASSERT_EQ(::stat(source.Path().c_str(), &info), 0);
                EXPECT_EQ(info.st_mode & 0777, 0600u) << c.what;
                // The copy's path is relative to the current directory, so its parent is ".".
                EXPECT_EQ(fs::path(source.Path()).parent_path(), ".") << c.what;
            }
        }
        // The copy has gone with the source.
        EXPECT_EQ(FilesIn("."), std::vector<std::string>{c.name}) << c.what;
        fs::remove(c.name);
    }
    EXPECT_EQ(Err(), "");
}

// Opening a FIFO for writing blocks until a reader opens it, so the bytes are written from a
// thread. For standard input the test opens the FIFO itself, which unblocks the writer, and moves
// it onto descriptor 0.
TEST_F(LogSourceTest, StreamsAreReadOnceAsTheyArrive) {
    const std::string crlf = SampleLog("\r\n");
    const std::string lf = SampleLog("\n");
    struct Case {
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
        // mkfifo fails if the name exists, so each case removes the FIFO at its end.
        ASSERT_EQ(::mkfifo("log.fifo", 0600), 0);
        std::thread writer([&] { WriteAll("log.fifo", c.bytes); });
        // Standard input is saved and restored around each case, so later cases and tests get the
        // real one back.
        const int saved_input = ::dup(STDIN_FILENO);
        if (c.through_standard_input) {
            FILE* fifo = std::fopen("log.fifo", "rb");
            ASSERT_NE(fifo, nullptr);
            ::dup2(::fileno(fifo), STDIN_FILENO);
            std::fclose(fifo);
        }
        {
            LogSource source = OpenLogSource(c.through_standard_input ? "-" : "log.fifo", console_);
            EXPECT_TRUE(source.IsPrivateCopy()) << c.what;
            EXPECT_TRUE(ReadAll(source.Path()) == crlf) << c.what;
        }
        // Joined only after the source is built: OpenLogSource reads the FIFO to its end, which is
        // what lets the writer finish.
        writer.join();
        ::dup2(saved_input, STDIN_FILENO);
        ::close(saved_input);
        EXPECT_EQ(FilesIn("."), std::vector<std::string>{"log.fifo"}) << c.what;
        fs::remove("log.fifo");
    }
}

// 53 comes with "File not found" and 57 with "Device I/O error"; every plain line starts with
// "zebu: ". The listed member names are unzip's, which shows ESC as "^[".
TEST_F(LogSourceTest, FailuresAreShownWithTheirLines) {
    const std::string log = SampleLog("\r\n");
    const std::string gzip = Compressed("gzip", log);
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        std::string name;
        int number;
        std::string err;
    } cases[] = {
        {"missing", {}, "FD.LOG", 53, "zebu: File not found\nzebu: Unable to locate file FD.LOG\n"},
        {"empty name", {}, "", 53, "zebu: File not found\nzebu: Unable to locate file \n"},
        {"several in other letter case",
         {{"fd.log", log}, {"Fd.Log", log}},
         "FD.LOG",
         53,
         "zebu: File not found\nzebu: Unable to locate file FD.LOG\n"
         "zebu: Several files differ from it only in letter case:\nzebu:   Fd.Log\nzebu:   "
         "fd.log\n"},
        {"truncated gzip",
         {{"FD.LOG.gz", gzip.substr(0, gzip.size() / 2)}},
         "FD.LOG.gz",
         57,
         "zebu: Device I/O error\nzebu: Unable to decompress FD.LOG.gz with gzip\n"},
        {"damaged bzip2",
         {{"FD.LOG", "BZh91AY&SY" + std::string(200, 'x')}},
         "FD.LOG",
         57,
         "zebu: Device I/O error\nzebu: Unable to decompress FD.LOG with bzip2\n"},
        {"damaged archive",
         {{"logs.zip", "PK\x03\x04 and nothing else"}},
         "logs.zip",
         57,
         "zebu: Device I/O error\nzebu: Unable to decompress logs.zip with unzip\n"},
        {"empty archive",
         {{"logs.zip", ZipArchive({})}},
         "logs.zip",
         53,
         "zebu: File not found\nzebu: Unable to locate a log in logs.zip: it holds no file\n"},
        {"archive of directories",
         {{"logs.zip", ZipArchive({{"a/", ""}, {"b/", ""}})}},
         "logs.zip",
         53,
         "zebu: File not found\nzebu: Unable to locate a log in logs.zip: it holds no file\n"},
        {"archive without a clear log",
         {{"logs.zip", ZipArchive({{"a.log", log}, {"b/FD.LOG.1", log}, {"c\x1B.log", log}})}},
         "logs.zip",
         53,
         "zebu: File not found\nzebu: Unable to choose the log among the files of logs.zip:\n"
         "zebu:   a.log\nzebu:   b/FD.LOG.1\nzebu:   c^[.log\n"},  // unzip lists a control byte as
                                                                   // ^[
    };
    for (const auto& c : cases) {
        for (const auto& [name, bytes] : c.files) WriteAll(name, bytes);
        auto [number, err] = FailureOf(c.name);
        EXPECT_EQ(number, c.number) << c.what;
        EXPECT_EQ(err, c.err) << c.what;
        std::vector<std::string> left;
        for (const auto& file : c.files) left.push_back(file.first);
        std::sort(left.begin(), left.end());
        // Checks that no private copy outlives a failure, even one found only after decompression
        // began.
        EXPECT_EQ(FilesIn("."), left) << c.what;  // no copy is left behind
        for (const auto& file : c.files) fs::remove(file.first);
        // A fresh stream for each case, so each case's lines are compared without those of the
        // case before.
        std::fclose(console_.plain_err);
        std::free(err_);
        err_ = nullptr;
        console_.plain_err = ::open_memstream(&err_, &err_size_);
    }
}

TEST_F(LogSourceTest, AMissingDecompressorIsNamed) {
    WriteAll("FD.LOG.xz", Compressed("xz", SampleLog("\r\n")));
    fs::create_directory("empty");
    const char* path = std::getenv("PATH");
    const std::string saved = path != nullptr ? path : "";
    ::setenv("PATH", (dir_ / "empty").c_str(), 1);
    auto [number, err] = FailureOf("FD.LOG.xz");
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(number, 53);
    EXPECT_EQ(err, "zebu: File not found\nzebu: Unable to find xz to read FD.LOG.xz\n");
    // Only the log and the empty directory remain: no copy was started.
    EXPECT_EQ(FilesIn("."), (std::vector<std::string>{"FD.LOG.xz", "empty"}));
}

}  // namespace
}  // namespace zebu
