#include "text/exit_cleanup.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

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

    // Runs `body` in a child process and gives how it ended: the exit status, or 128 + the
    // signal that ended it. The handlers are installed once per process, so each case needs
    // a process of its own.
    static int InChild(const std::function<void()>& body) {
        pid_t pid = ::fork();
        if (pid == 0) {
            body();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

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

TEST_F(ExitCleanupTest, ASignalRemovesTheFilesStopsTheChildrenAndEndsByTheSignal) {
    std::string file = File("work");
    std::string child_pid = (dir_ / "child-pid").string();
    int ended = InChild([&] {
        InstallTerminatingSignalHandlers();
        RemoveOnAbnormalExit(file);
        pid_t child = ::fork();
        if (child == 0) {
            ::pause();
            ::_exit(0);
        }
        StopOnAbnormalExit(child);
        std::ofstream(child_pid) << child;
        ::raise(SIGTERM);
        ::_exit(3);  // not reached: the signal ends the process
    });
    EXPECT_EQ(ended, 128 + SIGTERM);
    EXPECT_FALSE(fs::exists(file));
    pid_t child = 0;
    std::ifstream(child_pid) >> child;
    ASSERT_GT(child, 0);
    EXPECT_TRUE(::kill(child, 0) != 0 && errno == ESRCH) << "the child outlived its parent";
}

TEST_F(ExitCleanupTest, ASignalIgnoredAtTheStartStaysIgnored) {
    std::string file = File("work");
    int ended = InChild([&] {
        ::signal(SIGHUP, SIG_IGN);  // as nohup starts a program
        InstallTerminatingSignalHandlers();
        RemoveOnAbnormalExit(file);
        ::raise(SIGHUP);
        ::_exit(7);
    });
    EXPECT_EQ(ended, 7);
    EXPECT_TRUE(fs::exists(file));
}

}  // namespace
}  // namespace zebu
