#include "text/exit_cleanup.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "text/test_support.h"
#include "text/failure.h"

namespace zebu {
namespace {

namespace fs = std::filesystem;

class ExitCleanupTest : public ::testing::Test {
  protected:
    ExitCleanupTest() {
        std::string pattern = (fs::temp_directory_path() / "zebu_cleanup_XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
    }
    ~ExitCleanupTest() override { fs::remove_all(dir_); }

    std::string File(const std::string& name) {
        std::string path = (dir_ / name).string();
        std::ofstream(path) << "x";
        return path;
    }

    // A child of the calling process that waits for ever; with `ignore_term` it ignores SIGTERM.
    // It takes up its own signal actions before any signal can reach it.
    static pid_t Sleeper(bool ignore_term) {
        sigset_t all, saved;
        sigfillset(&all);
        ::sigprocmask(SIG_BLOCK, &all, &saved);
        pid_t child = ::fork();
        if (child == 0) {
            for (int s : kTerminatingSignals) ::signal(s, SIG_DFL);
            if (ignore_term) ::signal(SIGTERM, SIG_IGN);
            ::sigprocmask(SIG_SETMASK, &saved, nullptr);
            for (;;) ::pause();
        }
        ::sigprocmask(SIG_SETMASK, &saved, nullptr);
        return child;
    }

    static bool IsGone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

    fs::path dir_;
};

TEST_F(ExitCleanupTest, RemovesWhatIsRegisteredAndNotForgotten) {
    std::string kept = File("kept");
    std::string removed = File("removed");
    RemoveOnAbnormalExit(kept);
    RemoveOnAbnormalExit(removed);
    RemoveOnAbnormalExit(removed);  // a second registration is the same one
    ForgetOnAbnormalExit(kept);
    CleanUpAfterAbnormalEnd();
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(removed));
}

// The handler records the signal and passes SIGTERM to the children; the program goes on to its
// next step, which removes the files and throws; the top cleans up and ends by the signal.
TEST_F(ExitCleanupTest, ASignalIsRecordedAndNoticedAtTheNextStepWhichEndsByIt) {
    std::string file = File("work");
    std::string report = (dir_ / "report").string();
    int ended = EndOfChild([&] {
        InstallSignalHandling();
        RemoveOnAbnormalExit(file);
        pid_t child = Sleeper(false);
        StopOnAbnormalExit(child);
        ::raise(SIGTERM);
        // Still here: the handler only recorded it, and the child got SIGTERM from it.
        int status = 0;
        bool child_ended = ::waitpid(child, &status, 0) == child && WIFSIGNALED(status);
        std::ofstream(report) << StopSignal() << " " << child_ended << " " << fs::exists(file);
        try {
            ThrowIfStopped();
        } catch (const Failure& f) {
            std::ofstream(report, std::ios::app) << " " << f.StopSignal() << " " << fs::exists(file);
            CleanUpAfterAbnormalEnd();
            EndBySignal(f.StopSignal());
        }
        ::_exit(3);
    });
    EXPECT_EQ(ended, 128 + SIGTERM);
    std::ifstream in(report);
    int recorded = 0, stop_signal = 0;
    bool child_ended = false, file_before = false, file_after = true;
    in >> recorded >> child_ended >> file_before >> stop_signal >> file_after;
    EXPECT_EQ(recorded, SIGTERM);
    EXPECT_TRUE(child_ended);
    EXPECT_TRUE(file_before) << "the handler removed the file itself";
    EXPECT_EQ(stop_signal, SIGTERM);
    EXPECT_FALSE(file_after);
}

TEST_F(ExitCleanupTest, ASecondSignalEndsTheProgramAtOnce) {
    std::string file = File("work");
    std::string child_pid = (dir_ / "child-pid").string();
    int ended = EndOfChild([&] {
        InstallSignalHandling();
        RemoveOnAbnormalExit(file);
        pid_t child = Sleeper(true);
        StopOnAbnormalExit(child);
        std::ofstream(child_pid) << child;
        ::raise(SIGTERM);
        ::raise(SIGINT);
        ::_exit(3);
    });
    EXPECT_EQ(ended, 128 + SIGINT);
    EXPECT_FALSE(fs::exists(file));
    pid_t child = 0;
    std::ifstream(child_pid) >> child;
    ASSERT_GT(child, 0);
    // Killed by the handler; reaped by init once its parent is gone.
    for (int i = 0; i < 500 && !IsGone(child); ++i) ::usleep(10000);
    EXPECT_TRUE(IsGone(child));
}

TEST_F(ExitCleanupTest, ASignalIgnoredAtTheStartStaysIgnored) {
    int ended = EndOfChild([&] {
        ::signal(SIGHUP, SIG_IGN);  // as nohup starts a program
        InstallSignalHandling();
        ::raise(SIGHUP);
        ::_exit(StopSignal() == 0 ? 7 : 3);
    });
    EXPECT_EQ(ended, 7);
}

// A signal that comes while a file is created and registered waits until both are done.
TEST_F(ExitCleanupTest, HeldSignalsAreRecordedWhenTheGuardGoes) {
    int ended = EndOfChild([&] {
        InstallSignalHandling();
        int inside = -1;
        {
            TerminatingSignalsHeld held;
            ::raise(SIGQUIT);
            inside = StopSignal();
        }
        ::_exit(inside == 0 && StopSignal() == SIGQUIT ? 0 : 3);
    });
    EXPECT_EQ(ended, 0);
}

TEST_F(ExitCleanupTest, AClosedPipeAndTheFileSizeLimitFailTheWriteInsteadOfEndingTheProgram) {
    int ended = EndOfChild([&] {
        InstallSignalHandling();
        int ends[2];
        if (::pipe(ends) != 0) ::_exit(4);
        ::close(ends[0]);
        bool pipe_failed = ::write(ends[1], "x", 1) < 0 && errno == EPIPE;
        ::raise(SIGXFSZ);
        ::_exit(pipe_failed ? 0 : 3);
    });
    EXPECT_EQ(ended, 0);
}

// Children that ignore SIGTERM, or are stopped, are killed after a short wait; the clean-up does
// not wait for ever.
TEST_F(ExitCleanupTest, CleanUpStopsEveryChildHoweverItTakesSigterm) {
    pid_t obliging = Sleeper(false);
    pid_t deaf = Sleeper(true);
    pid_t stopped = Sleeper(false);
    ::kill(stopped, SIGSTOP);
    for (pid_t child : {obliging, deaf, stopped}) StopOnAbnormalExit(child);
    CleanUpAfterAbnormalEnd();
    for (pid_t child : {obliging, deaf, stopped}) {
        EXPECT_TRUE(IsGone(child)) << "child " << child << " is still there, or not reaped";
    }
}

}  // namespace
}  // namespace zebu
