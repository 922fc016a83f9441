/*
 * Tests of the file_io.h rules, each in a fresh scratch directory made by the fixture: a test
 * builds files there, runs one function or class and checks the directory's names, contents and
 * modes. Outputs come from Pending, which creates a PendingFile and writes its bytes, leaving each
 * test to publish or drop it. Tests of signals and of closed standard descriptors run the code in
 * a child (EndOfChild) and judge by its exit status; those that need a file of another user skip
 * unless run as root. Fault tests make chosen writes fail through a FaultPlan held by
 * ScopedFileFaults.
 */
#include "text/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "text/test_support.h"
#include "text/exit_cleanup.h"
#include "text/failure.h"
#include "text/file_faults.h"

namespace zebu {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;  // "nobody"

class FileIoTest : public ::testing::Test {
  protected:
    // mkdtemp fills in the X's of the buffer in place, so the pattern string is passed by its data
    // and dir_ takes the name it returns.
    FileIoTest() {
        std::string pattern = (fs::temp_directory_path() / "zebu_file_io_XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
    }
    ~FileIoTest() override { fs::remove_all(dir_); }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    // The mode is set after the bytes are written, so a read-only mode such as 0444 does not stop
    // the write.
    std::string Write(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
        std::string path = PathOf(name);
        std::ofstream(path, std::ios::binary) << bytes;
        // fs::permissions sets exactly these bits, not masked by the umask, so a test can compare
        // the mode it asked for.
        fs::permissions(path, static_cast<fs::perms>(mode));
        return path;
    }

    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The names in the directory, hidden ones included.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.insert(entry.path().filename().string());
        return names;
    }

    // The bytes are written but not published: the file is still discarded if it is dropped.
    PendingFile Pending(const std::string& name, const std::string& bytes) {
        PendingFile file = PendingFile::CreateFor(PathOf(name));
        WriteAll(file.Fd(), bytes, file.FinalPath());
        return file;
    }

    fs::path dir_;
};

// lstat, so a symbolic link is not followed; the mask keeps the permission bits and the set-id and
// sticky bits.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The umask can only be read by setting it, so it is put back at once.
mode_t CurrentUmask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// ---- outputs ----

TEST_F(FileIoTest, AnOutputHasNoNameUntilItIsPublishedAndLeavesNothingWhenItIsNot) {
    Write("report.txt", "old");
    // A pending output adds no name, and publishing renames it over the old one, so the names stay
    // the same throughout.
    const std::set<std::string> before = Names();
    {
        PendingFile file = Pending("report.txt", "new, not finished");
        EXPECT_EQ(Names(), before);
    }
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(Read(PathOf("report.txt")), "old");

    PendingFile file = Pending("report.txt", "new");
    file.Publish();
    EXPECT_EQ(Names(), before);
    EXPECT_EQ(Read(PathOf("report.txt")), "new");
}

// A new file takes 0666 less the umask: with a umask of 022 that is 0644.
TEST_F(FileIoTest, APublishedOutputKeepsTheModeOfTheFileItReplaces) {
    struct Case {
        const char* name;
        bool exists;
        mode_t old_mode;
        mode_t expected;
    } cases[] = {
        {"private", true, 0600, 0600},
        {"group", true, 0640, 0640},
        {"read-only", true, 0444, 0444},
        {"new", false, 0, 0666 & ~CurrentUmask()},
    };
    for (const Case& c : cases) {
        if (c.exists) Write(c.name, "old", c.old_mode);
        Pending(c.name, "new").Publish();
        EXPECT_EQ(ModeOf(PathOf(c.name)), c.expected) << c.name;
        EXPECT_EQ(Read(PathOf(c.name)), "new") << c.name;
    }
}

// report.txt is the user's own relative link, so publishing writes web/stats.txt, keeps its 0640
// and leaves the link; dangling.txt shows that a link to a missing file is followed too and its
// target created.
TEST_F(FileIoTest, TheUsersOwnLinkIsFollowedAnotherUsersLinkIsReplaced) {
    fs::create_directory(dir_ / "web");
    const std::string target = Write("web/stats.txt", "old page", 0640);
    fs::create_symlink("web/stats.txt", dir_ / "report.txt");
    fs::create_symlink(dir_ / "web/missing.txt", dir_ / "dangling.txt");

    Pending("report.txt", "new").Publish();
    EXPECT_TRUE(fs::is_symlink(dir_ / "report.txt"));
    EXPECT_EQ(Read(target), "new");
    EXPECT_EQ(ModeOf(target), 0640u);
    EXPECT_EQ(Names(), (std::set<std::string>{"dangling.txt", "report.txt", "web"}));

    Pending("dangling.txt", "made").Publish();
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.txt"));
    EXPECT_EQ(Read(dir_ / "web/missing.txt"), "made");

    // The rest gives a link another owner, which only root may do.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    const std::string precious = Write("precious.txt", "precious");
    fs::create_symlink(precious, dir_ / "planted.txt");
    // lchown changes the link itself, not precious.txt, so the output must replace the link and
    // leave precious.txt untouched.
    ASSERT_EQ(::lchown(PathOf("planted.txt").c_str(), kOtherUser, kOtherUser), 0);
    Pending("planted.txt", "new").Publish();
    EXPECT_FALSE(fs::is_symlink(dir_ / "planted.txt"));
    EXPECT_EQ(Read(dir_ / "planted.txt"), "new");
    EXPECT_EQ(Read(precious), "precious");
}

TEST_F(FileIoTest, AnOutputTakesTheOwnerAndGroupOfTheFileItReplacesWhereTheUserMay) {
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another user needs root";
    const std::string path = Write("report.txt", "old", 0640);
    ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
    Pending("report.txt", "new").Publish();
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kOtherUser);
    EXPECT_EQ(info.st_gid, kOtherUser);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A signal that comes between the renames of a set waits until the last one is done.
TEST_F(FileIoTest, ASignalBetweenTheRenamesOfASetLeavesAllTheNewFiles) {
    Write("a.txt", "old a");
    Write("b.txt", "old b");
    // In a child, a SIGTERM is raised right after a.txt is renamed; it must be held until b.txt is
    // renamed and then be reported by StopSignal, which the exit status 0 shows.
    int ended = EndOfChild([&] {
        InstallSignalHandling();
        FaultPlan plan;
        plan.RaiseAt(FileStep::kRenamed, "a.txt", SIGTERM);
        ScopedFileFaults faults(plan);
        OutputSet outputs;
        outputs.Add(Pending("a.txt", "new a"));
        outputs.Add(Pending("b.txt", "new b"));
        outputs.Publish();
        ::_exit(StopSignal() == SIGTERM ? 0 : 3);
    });
    EXPECT_EQ(ended, 0) << "the signal was lost, or not held";
    EXPECT_EQ(Read(PathOf("a.txt")), "new a");
    EXPECT_EQ(Read(PathOf("b.txt")), "new b");
    EXPECT_EQ(Names(), (std::set<std::string>{"a.txt", "b.txt"}));
}

// The files the outputs replace stay open across the renames until the caller lets them go (so
// that freeing their pages is no part of a rename); a FIFO planted at a target is never opened.
TEST_F(FileIoTest, TheFilesAPublishedSetReplacedAreHandedBackOpenThenLetGo) {
    // planted is a FIFO and fresh.txt has nothing to replace, so only report.txt's old file is
    // handed back.
    Write("report.txt", "old report");
    ASSERT_EQ(::mkfifo(PathOf("planted").c_str(), 0600), 0);
    OutputSet outputs;
    outputs.Add(Pending("report.txt", "new report"));
    outputs.Add(Pending("planted", "new"));
    outputs.Add(Pending("fresh.txt", "new"));
    outputs.Publish();
    std::vector<FileDescriptor> replaced = outputs.TakeReplacedFiles();
    ASSERT_EQ(replaced.size(), 1u);
    EXPECT_EQ(Read(PathOf("report.txt")), "new report");
    // The name now holds the new bytes, yet the held descriptor still reads the replaced file.
    char old[32];
    EXPECT_EQ(std::string(old, ReadAt(replaced[0].Get(), old, sizeof old, 0, "replaced")),
              "old report");

    // The number is kept before the vector is moved away; once the let-go object's destructor has
    // waited for its thread, fcntl on it fails with EBADF, showing it was closed.
    const int descriptor = replaced[0].Get();
    { FilesLetGoAside let_go(std::move(replaced)); }
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(Names(), (std::set<std::string>{"report.txt", "planted", "fresh.txt"}));
}

// ---- unnamed and stale temporary files ----

TEST_F(FileIoTest, AnUnnamedFileIsReadBackThroughItsDescriptorAndLeavesNoName) {
    // The unnamed file is read back through its descriptor alone, with mode 0600, and the
    // directory shows no name for it.
    FileDescriptor file = CreateUnnamedFile(dir_.string());
    WriteAll(file.Get(), "spilled log", "spill");
    char back[32] = {};
    // "spilled log" has 11 bytes.
    EXPECT_EQ(ReadAt(file.Get(), back, sizeof back, 0, "spill"), 11u);
    EXPECT_EQ(std::string(back), "spilled log");
    struct stat info {};
    ASSERT_EQ(::fstat(file.Get(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_TRUE(Names().empty());
}

TEST_F(FileIoTest, StaleTemporariesOfEndedRunsAreRemovedAndNothingElse) {
    // A child that has exited and been reaped: its process id names a run that has ended, while
    // the parent's id names a live process.
    pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = ".ZEBU." + std::to_string(gone) + ".";
    const std::string alive = ".ZEBU." + std::to_string(::getppid()) + ".";
    // Only this name fits the pattern with a gone process: six characters after the last point, a
    // regular file owned by the user; the others differ in one of these and must stay.
    Write(dead + "a1B2c3", "left by a killed run");
    Write(alive + "a1B2c3", "a live run's");
    Write(dead + "a1B2c", "not the pattern");
    Write(dead + "a1B2c3.txt", "not the pattern");
    Write(".ZEBU.x" + std::to_string(gone) + ".a1B2c3", "not the pattern");
    Write("ZEBURpt.Txt", "an output");
    fs::create_directory(dir_ / (dead + "dddddd"));
    fs::create_symlink(dir_ / "ZEBURpt.Txt", dir_ / (dead + "llllll"));
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(Write(dead + "other1", "another user's").c_str(), kOtherUser, 0), 0);
    }
    // The expected names are taken after all the files exist, less the one stale temporary.
    std::set<std::string> expected = Names();
    expected.erase(dead + "a1B2c3");

    RemoveStaleTemporaries(dir_.string());
    EXPECT_EQ(Names(), expected);
}

// ---- faults on purpose ----

TEST_F(FileIoTest, AFaultPlanFailsExactlyTheWriteItNames) {
    // ENOSPC and EFBIG both count as a full disk; EIO is a device error.
    struct Case {
        int error;
        int number;
    } cases[] = {{ENOSPC, failure::kDiskFull},
                 {EFBIG, failure::kDiskFull},
                 {EIO, failure::kDeviceIoError}};
    for (const Case& c : cases) {
        FaultPlan plan;
        // The second write to target.txt fails; the writes to other.txt between do not count
        // toward it.
        plan.FailWrites("target.txt", 2, c.error);
        ScopedFileFaults faults(plan);
        FileDescriptor other = CreateFreshFile(PathOf("other.txt"));
        FileDescriptor target = CreateFreshFile(PathOf("target.txt"));
        WriteAll(target.Get(), "first", PathOf("target.txt"));
        for (int i = 0; i < 3; ++i) WriteAll(other.Get(), "other", PathOf("other.txt"));
        std::string named;
        int number = 0;
        try {
            WriteAll(target.Get(), "second", PathOf("target.txt"));
        } catch (const Failure& f) {
            number = f.Number();
            named = f.Path();
            EXPECT_EQ(f.SystemError(), c.error);
        }
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(named, PathOf("target.txt"));
        // Writes after the failing one fail as well, and only the first write's bytes reach the
        // file.
        EXPECT_EQ(FailureNumberOf([&] { WriteAll(target.Get(), "third", "target.txt"); }),
                  c.number)
            << "a full disk stays full";
        EXPECT_EQ(Read(PathOf("target.txt")), "first");
    }
}

// ---- start-up ----

TEST_F(FileIoTest, ClosedStandardDescriptorsAreOpenedOnDevNull) {
    // Each descriptor is closed in its own child, so the test's own standard descriptors stay
    // open.
    for (int closed : {0, 1, 2}) {
        int ended = EndOfChild([&] {
            ::close(closed);
            StandardDescriptors found = OpenClosedStandardDescriptors();
            bool told = (closed == 0) == found.input_was_closed &&
                        (closed == 1) == found.output_was_closed &&
                        (closed == 2) == found.error_was_closed;
            // A new descriptor above 2 shows that all three standard ones are taken, so a file
            // opened later cannot land on one.
            FileDescriptor next(::open("/dev/null", O_RDONLY));
            ::_exit(told && ::fcntl(closed, F_GETFD) >= 0 && next.Get() > 2 ? 0 : 1);
        });
        EXPECT_EQ(ended, 0) << "descriptor " << closed;
    }
}

}  // namespace
}  // namespace zebu
