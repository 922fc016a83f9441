/*
 * Runs RunSplitter in-process on reports written into a fresh TempDir, capturing standard output
 * in a string stream and standard error in a temporary stdio file, then compares the part files
 * byte for byte with what the ReportFixture helpers say they must hold. There are three
 * parameterized suites: the standard five-part report in both line styles, a table of hand-laid
 * report bytes for layout rules, and failure cases where a prepared directory or an injected write
 * fault makes the run bomb. The failure suite also snapshots every regular file before the run and
 * checks each is unchanged afterwards.
 */
#include "split/splitter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "split/report_fixture.h"
#include "text/file_faults.h"

namespace zebu::split_test {
namespace {

namespace fs = std::filesystem;

// The Done lines expected on standard output for the first `part_count` parts, CR LF ended; for 2
// it is "ZEBURpt1.Txt - Done\r\nZEBURpt2.Txt - Done\r\n", and for 0 it is empty.
std::string DoneLines(int part_count) {
    std::string text;
    for (int n = 1; n <= part_count; ++n) text += PartFileName(n) + " - Done\r\n";
    return text;
}

struct SplitResult {
    // Stays -1 unless RunSplitter returns, so an unset result never passes for status 0 or 1.
    int Status = -1;
    std::string Out;
    std::string Err;
};

// Runs the splitter in `dir`: its exit status and what it wrote to standard output and error.
SplitResult RunIn(const TempDir& dir) {
    std::ostringstream out;
    // A real FILE* is needed because RunSplitter writes its error lines through stdio rather than
    // a stream.
    std::FILE* err = std::tmpfile();
    SplitResult result;
    result.Status = RunSplitter(dir.Path(), out, err);
    result.Out = out.str();
    // The splitter's writes left the position at the end; without the rewind the read loop would
    // see EOF at once and Err would stay empty.
    std::rewind(err);
    for (int c; (c = std::fgetc(err)) != EOF;) result.Err.push_back(static_cast<char>(c));
    std::fclose(err);
    return result;
}

// Runs the splitter in `dir`, which must succeed, and returns what it wrote to standard output.
std::string Split(const TempDir& dir) {
    SplitResult result = RunIn(dir);
    // EXPECT rather than ASSERT, so a failed run still lets the caller go on to compare the part
    // files.
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Err, "");
    return result.Out;
}

// The report's lines (CR LF ends) after its first `skip` lines, empty ones left out.
std::vector<std::string> NonEmptyLinesAfter(const std::string& bytes, std::size_t skip) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // `index` counts every line, empty ones included, so `skip` counts raw lines of the bytes;
    // with a heading of five lines two of which are empty, skip 5 drops all five.
    for (std::size_t index = 0; start < bytes.size(); ++index) {
        std::size_t end = bytes.find("\r\n", start);
        std::string line = bytes.substr(start, end - start);
        if (index >= skip && !line.empty()) lines.push_back(line);
        // Steps past the CR LF found by `find`, which is why the input must be CR LF ended.
        start = end + 2;
    }
    return lines;
}

class StandardReportTest : public testing::TestWithParam<LineStyle> {};

TEST_P(StandardReportTest, GivesOneFilePerPartEachBeginningWithTheHeading) {
    TempDir dir;
    // Five parts in the style under test, the last one closing with the summary's closing line.
    const ReportFixture report = StandardReport(GetParam());
    WriteBytes(dir.Path() / kReportFileName, report.Bytes());
    // A longer file left from an earlier run must be replaced, not overwritten in place.
    WriteBytes(dir.Path() / "ZEBURpt1.Txt", std::string(5000, 'x'));

    // Five Done lines in part order and then Finished!, all CR LF ended.
    EXPECT_EQ(Split(dir), DoneLines(5) + "Finished!\r\n");

    const std::string heading = CrLfLines(report.Heading);
    std::string concatenated_parts;
    for (int n = 1; n <= 5; ++n) {
        const std::string part = ReadBytes(dir.Path() / PartFileName(n));
        EXPECT_EQ(part, report.PartFile(n - 1)) << PartFileName(n);
        // ASSERT, because cutting off the heading below only makes sense when the part really
        // starts with it.
        ASSERT_EQ(part.substr(0, heading.size()), heading);
        concatenated_parts += part.substr(heading.size());
    }
    // The parts without their headings, joined, must give exactly the report's non-empty lines
    // after its heading: no line lost, doubled or moved, while the empty separator lines between
    // parts are dropped.
    EXPECT_EQ(NonEmptyLinesAfter(concatenated_parts, 0),
              NonEmptyLinesAfter(report.Bytes(), report.Heading.size()));
    // Exactly six entries also shows that publishing left no temporary files behind.
    EXPECT_EQ(dir.Names().size(), 6u);  // the report and five parts
}

INSTANTIATE_TEST_SUITE_P(split, StandardReportTest,
                         testing::Values(LineStyle::kBoxDrawing, LineStyle::kPlain),
                         [](const auto& info) {
                             return info.param == LineStyle::kPlain ? "Plain" : "BoxDrawing";
                         });

// A heading of five lines, two of them empty, ending with the period line.
const std::string kHeading = CrLfLines(TitleBlock());

// Twelve spaces, so "From" sits in columns 13 to 16 as IsPeriodLine requires.
const std::string kPeriodLine = std::string(12, ' ') + "From 01 Jul 91  to  Thu 04 Jul 91";

// `count` numbered filler lines, none with "From" in columns 13 to 16, so none ends the heading.
std::string HeadingLines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i) lines.push_back("heading line " + std::to_string(i));
    return CrLfLines(lines);
}

struct LayoutCase {
    const char* Name;
    std::string Report;
    std::vector<std::string> PartFiles;  // expected contents of ZEBURpt1.Txt, ZEBURpt2.Txt, ...
};

LayoutCase FullLayoutCase(const char* name, const ReportFixture& report) {
    // The expected part files come from the fixture itself: part i is the heading followed by that
    // part's lines.
    LayoutCase test_case{name, report.Bytes(), {}};
    for (std::size_t i = 0; i < report.Parts.size(); ++i) {
        test_case.PartFiles.push_back(report.PartFile(i));
    }
    return test_case;
}

// Cases where no part file is expected show the heading consuming lines: without a period line
// every line is heading, and a heading that ends the file leaves nothing to split. Lines left
// after the last closing line, even empty ones, still start a part, which then holds only the
// heading. Only a first byte of \xD4 or ">" closes a part, so \xC0 and "+" lines are copied inside
// it.
const LayoutCase kLayoutCases[] = {
    {"LastPartEndsAtEndOfFileWithoutClosingLine",
     kHeading + "|a|\r\n\xD4=\xBE\r\n\r\n|b|\r\n|c|",
     {kHeading + "|a|\r\n\xD4=\xBE\r\n", kHeading + "|b|\r\n|c|\r\n"}},
    {"BoxSummaryClosingLineDoesNotEndAPart",
     kHeading + "|a|\r\n\xC0-\xD9\r\n|b|\r\n",
     {kHeading + "|a|\r\n\xC0-\xD9\r\n|b|\r\n"}},
    {"PlainFrameLinesDoNotEndAPart",
     kHeading + "+---+\r\n|a|\r\n+===+\r\n>===+\r\n",
     {kHeading + "+---+\r\n|a|\r\n+===+\r\n>===+\r\n"}},
    {"EmptyLinesAfterLastClosingLineGiveHeadingOnlyFile",
     kHeading + "|a|\r\n>==+\r\n\r\n\r\n",
     {kHeading + "|a|\r\n>==+\r\n", kHeading}},
    {"EmptyLinesInsideAPartAreDropped",
     kHeading + "\r\n\r\n|a|\r\n\r\n|b|\r\n>==+\r\n",
     {kHeading + "|a|\r\n|b|\r\n>==+\r\n"}},
    {"ReportWithoutPeriodLineIsAllHeading", "\r\nFD.LOG\r\n\r\n|a|\r\n>==+\r\n", {}},
    {"PeriodLineAsLastLineGivesNoPart", kHeading, {}},
    {"EmptyReport", "", {}},
    {"PeriodMarkMustBeFromInColumns13To16",
     "           From 1 Jul\r\n            FROM 1 Jul\r\n             From\r\n" + kPeriodLine +
         "\r\n|a|\r\n",
     {"           From 1 Jul\r\n            FROM 1 Jul\r\n             From\r\n" + kPeriodLine +
      "\r\n|a|\r\n"}},
    {"MoreThanFiftyHeadingLinesAreAllCopied",
     HeadingLines(60) + kPeriodLine + "\r\n|a|\r\n>==+\r\n",
     {HeadingLines(60) + kPeriodLine + "\r\n|a|\r\n>==+\r\n"}},
    // A line ends at CR; only an LF right after it is dropped, a lone LF stays in the line.
    {"LinesEndAtCrAndLoneLfPassesThrough",
     "\rFD.LOG\r" + kPeriodLine + "\r|a\nb|\r\n\n>==+\r",
     {"\r\nFD.LOG\r\n" + kPeriodLine + "\r\n|a\nb|\r\n\n>==+\r\n"}},
    FullLayoutCase("NinePartsAreTheLimit", ReportWithParts(LineStyle::kBoxDrawing, 9)),
};

void PrintTo(const LayoutCase& test_case, std::ostream* out) {
    *out << test_case.Name;
}

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, WritesTheExpectedPartFiles) {
    const LayoutCase& test_case = GetParam();
    TempDir dir;
    WriteBytes(dir.Path() / kReportFileName, test_case.Report);

    // The expected number of part files is also the number of Done lines and of extra directory
    // entries.
    const int part_count = static_cast<int>(test_case.PartFiles.size());
    EXPECT_EQ(Split(dir), DoneLines(part_count) + "Finished!\r\n");
    for (int n = 1; n <= part_count; ++n) {
        EXPECT_EQ(ReadBytes(dir.Path() / PartFileName(n)), test_case.PartFiles[n - 1])
            << PartFileName(n);
    }
    // The report plus the part files, nothing else, whether half-written or temporary.
    EXPECT_EQ(dir.Names().size(), 1u + part_count);
}

INSTANTIATE_TEST_SUITE_P(split, LayoutTest, testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct FailureCase {
    const char* Name;
    // Prepares the directory and returns the report it holds (no parts when there is none).
    std::function<ReportFixture(const fs::path& dir)> Prepare;
    int CompleteParts;  // part files finished, with their Done lines, before the failure
    std::string Reason;  // on standard error
    const char* FullDiskFor = nullptr;  // every write to this part file fails as on a full disk
};

ReportFixture WriteStandardReport(const fs::path& dir) {
    // The plain style, with five parts.
    ReportFixture report = StandardReport(LineStyle::kPlain);
    WriteBytes(dir / kReportFileName, report.Bytes());
    return report;
}

// Put in place of ZEBURpt2.Txt before a failing write, so the test can show the older file
// survives byte for byte.
const std::string kOlderPart = "an older part file\r\n";

// Each reason is prefixed by the program name and names the file relative to the directory.
// TenthPartBegins finishes nine parts and fails before creating a tenth file;
// PartFileCannotBeCreated puts a directory where part 2 goes, so only part 1 finishes.
const FailureCase kFailureCases[] = {
    {"MissingReport", [](const fs::path&) { return ReportFixture{}; }, 0,
     "zebusplt: ZEBURpt.Txt: No such file or directory\n"},
    {"UnreadableReport",
     [](const fs::path& dir) {
         // The report's name is a directory, so reading it fails with "Is a directory".
         fs::create_directory(dir / kReportFileName);
         return ReportFixture{};
     },
     0, "zebusplt: ZEBURpt.Txt: Is a directory\n"},
    {"PartFileCannotBeCreated",
     [](const fs::path& dir) {
         fs::create_directory(dir / PartFileName(2));
         return WriteStandardReport(dir);
     },
     1, "zebusplt: ZEBURpt2.Txt: Is a directory\n"},
    {"PartFileCannotBeWritten",
     [](const fs::path& dir) {
         WriteBytes(dir / PartFileName(2), kOlderPart);
         return WriteStandardReport(dir);
     },
     1, "zebusplt: ZEBURpt2.Txt: No space left on device\n", "ZEBURpt2.Txt"},
    {"TenthPartBegins",
     [](const fs::path& dir) {
         ReportFixture report = ReportWithParts(LineStyle::kPlain, 10);
         WriteBytes(dir / kReportFileName, report.Bytes());
         return report;
     },
     9, "zebusplt: ZEBURpt10.Txt: a report is cut into 9 part files at most\n"},
};

void PrintTo(const FailureCase& test_case, std::ostream* out) {
    *out << test_case.Name;
}

class FailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureTest, BeepsBombsAndEndsWithStatusOneKeepingTheFinishedParts) {
    const FailureCase& test_case = GetParam();
    TempDir dir;
    const ReportFixture report = test_case.Prepare(dir.Path());
    const std::set<std::string> names_before = dir.Names();
    std::map<std::string, std::string> bytes_before;
    for (const std::string& name : names_before) {
        // Directories are skipped; only files with bytes can be compared after the run.
        if (fs::is_regular_file(dir.Path() / name)) bytes_before[name] = ReadBytes(dir.Path() / name);
    }

    FaultPlan plan;
    // Write faults are planned only for cases naming a part file.
    if (test_case.FullDiskFor != nullptr) plan.FailWrites(test_case.FullDiskFor, 1, ENOSPC);
    SplitResult result;
    {
        // The faults are limited to this block, so the ReadBytes checks after the run read
        // normally.
        ScopedFileFaults faults(plan);
        result = RunIn(dir);
    }
    EXPECT_EQ(result.Status, 1);
    // The Done lines of the finished parts come before the beep and the bombed line.
    EXPECT_EQ(result.Out, DoneLines(test_case.CompleteParts) + "\aProgram bombed!\r\n");
    EXPECT_EQ(result.Err, test_case.Reason);
    // The expected entries are those present before the run plus the finished part files, so any
    // trace of the failed part would show as an extra name.
    std::set<std::string> expected_names = names_before;
    for (int n = 1; n <= test_case.CompleteParts; ++n) {
        EXPECT_EQ(ReadBytes(dir.Path() / PartFileName(n)), report.PartFile(n - 1));
        expected_names.insert(PartFileName(n));
    }
    // Nothing of the part that could not be written; an older file of its number as it was.
    EXPECT_EQ(dir.Names(), expected_names);
    for (const auto& [name, bytes] : bytes_before)
        EXPECT_EQ(ReadBytes(dir.Path() / name), bytes) << name;
}

INSTANTIATE_TEST_SUITE_P(split, FailureTest, testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace zebu::split_test
