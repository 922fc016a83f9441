/*
 * Tests how a log name is matched against files that differ from it only in letter case, and how
 * LocateLog reports a name matching no file or several. Only the last part of the path is compared
 * without regard to case, directories never match, and a name without a directory is looked for in
 * the current directory.
 */
#include "input/log_name.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "input/input_test_support.h"
#include "text/failure.h"

namespace zebu {
namespace {

namespace fs = std::filesystem;

TEST(LogName, DiffersFromTheFileInLetterCaseOnly) {
    testing::InTempDir temp;
    const fs::path dir = temp.Path();
    fs::create_directories(dir / "one");
    fs::create_directories(dir / "two");
    fs::create_directories(dir / "exact");
    fs::create_directories(dir / "dirs" / "FD.LOG");
    testing::WriteBytes(dir / "one" / "fd.log", "x");
    testing::WriteBytes(dir / "two" / "fd.log", "x");
    testing::WriteBytes(dir / "two" / "Fd.Log", "x");
    testing::WriteBytes(dir / "exact" / "FD.LOG", "x");
    testing::WriteBytes(dir / "exact" / "fd.log", "x");
    testing::WriteBytes(dir / "dirs" / "fd.log", "x");
    // The trailing slash lets each expected path be built the same way as the name given, because
    // results keep the directory part as it was written.
    const std::string d = dir.string() + "/";
    using Files = std::vector<std::string>;
    EXPECT_EQ(FilesMatchingLogName(d + "one/FD.LOG"), Files{d + "one/fd.log"});
    EXPECT_EQ(FilesMatchingLogName(d + "one/fd.log"), Files{d + "one/fd.log"});
    // Both case variants are expected, listed in byte order: 'F' (0x46) sorts before 'f' (0x66).
    EXPECT_EQ(FilesMatchingLogName(d + "two/FD.LOG"), (Files{d + "two/Fd.Log", d + "two/fd.log"}));
    // A file spelt exactly as the name is the only result, even though a case variant exists
    // beside it.
    EXPECT_EQ(FilesMatchingLogName(d + "exact/FD.LOG"), Files{d + "exact/FD.LOG"});
    // A directory is never the log, whatever its name.
    EXPECT_EQ(FilesMatchingLogName(d + "dirs/FD.LOG"), Files{d + "dirs/fd.log"});
    EXPECT_EQ(FilesMatchingLogName(d + "one"), Files{});
    // An extra extension is not a match, so the comparison is on the whole last part and not a
    // prefix.
    EXPECT_EQ(FilesMatchingLogName(d + "one/FD.LOG.GZ"), Files{});
    EXPECT_EQ(FilesMatchingLogName(d + "ONE/fd.log"), Files{});  // only the last part
    EXPECT_EQ(FilesMatchingLogName(d + "missing/FD.LOG"), Files{});
    EXPECT_EQ(FilesMatchingLogName(""), Files{});

    // A bare name is looked for in the current directory and given as it was written.
    fs::current_path(dir / "one");
    // The result keeps the bare name rather than a path, while its letter case is the file's.
    EXPECT_EQ(FilesMatchingLogName("FD.LOG"), Files{"fd.log"});
}

// A name that means no file, or several, fails with "File not found" and says why.
TEST(LogName, IsLocatedOrExplained) {
    testing::InTempDir temp;
    // These are relative names, so the files land in whatever directory is current.
    testing::WriteBytes("fd.log", "x");
    testing::WriteBytes("two.log", "x");
    testing::WriteBytes("TWO.LOG", "x");
    // A single match that differs only in case is located and returned under the file's own
    // spelling.
    EXPECT_EQ(LocateLog("FD.LOG"), "fd.log");
    const struct {
        std::string name;
        std::vector<std::string> lines;
    } cases[] = {
        {"missing", {"Unable to locate file missing"}},
        {"", {"Unable to locate file "}},
        {"Two.Log",
         {"Unable to locate file Two.Log", "Several files differ from it only in letter case:",
          "  TWO.LOG", "  two.log"}},
    };
    for (const auto& c : cases) {
        try {
            LocateLog(c.name);
            ADD_FAILURE() << c.name << " was located";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.Number(), failure::kFileNotFound);
            // With several matches, the explanation lists each one indented by two blanks, in byte
            // order.
            EXPECT_EQ(failure.Lines(), c.lines);
        }
    }
    // "-" is shown as standard input, and any other name is shown as written.
    EXPECT_EQ(ShownLogName("-"), "standard input");
    EXPECT_EQ(ShownLogName("FD.LOG"), "FD.LOG");
}

}  // namespace
}  // namespace zebu
