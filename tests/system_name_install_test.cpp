// -SN on an installed program: the built zebu, copied into a directory of its own, is configured
// on a terminal (a pseudo-terminal) by a user who may not write the program. That user gets the
// error box "Permission denied" and the program file exactly as it was.
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/process.h"

extern char** environ;

namespace zebu::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr auto kPatience = std::chrono::seconds(30);

// The text that the terminal output writes, without its escape sequences and without blanks:
// the terminal mirror skips over blank cells with cursor moves, so blanks cannot be relied on.
std::string Letters(const std::string& output) {
    std::string text;
    for (size_t i = 0; i < output.size(); ++i) {
        if (output[i] != '\x1b') {
            if (output[i] != ' ') text += output[i];
            continue;
        }
        if (i + 1 < output.size() && output[i + 1] == '[') {
            i += 2;
            while (i < output.size() && !(output[i] >= 0x40 && output[i] <= 0x7e)) ++i;
        } else {
            ++i;  // a two-byte sequence such as ESC 7
        }
    }
    return text;
}

// zebu -SN running on a pseudo-terminal of 80 x 25, as `user` (kept as is when -1).
class SnSession {
  public:
    SnSession(const fs::path& program, const fs::path& directory, int user) {
        std::vector<std::string> env_texts;
        for (char** e = environ; *e != nullptr; ++e) {
            if (std::string(*e).rfind("TERM=", 0) != 0) env_texts.emplace_back(*e);
        }
        env_texts.emplace_back("TERM=xterm");
        std::vector<char*> envp;
        for (auto& t : env_texts) envp.push_back(t.data());
        envp.push_back(nullptr);
        std::string program_text = program.string();
        std::string switch_text = "-SN";
        char* argv[] = {program_text.data(), switch_text.data(), nullptr};

        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            if (user >= 0 &&
                (::setgroups(0, nullptr) != 0 || ::setgid(static_cast<gid_t>(user)) != 0 ||
                 ::setuid(static_cast<uid_t>(user)) != 0)) {
                ::_exit(126);
            }
            if (::chdir(directory.c_str()) != 0) ::_exit(126);
            ::execve(argv[0], argv, envp.data());
            ::_exit(127);
        }
    }
    ~SnSession() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) ::close(master_);
    }

    bool Started() const { return pid_ > 0; }

    // Reads the output until `text` shows on the screen; false when it does not in time.
    bool WaitFor(const std::string& text) {
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!Shows(text)) {
            if (std::chrono::steady_clock::now() > deadline || !ReadSome()) return false;
        }
        return true;
    }

    void Type(const std::string& keys) {
        ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Reads to the end of the output and gives the exit status (-1 when the program hangs).
    int Finish() {
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline && ReadSome()) {
        }
        int status = 0;
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return status_;
            }
            ::usleep(50 * 1000);
        }
        return -1;
    }

    // Whether the output has written `text` (blanks left aside).
    bool Shows(const std::string& text) const {
        return Letters(output_).find(Letters(text)) != std::string::npos;
    }
    std::string Screen() const { return Letters(output_); }

  private:
    // One read of the terminal's output; false once the program has closed it.
    bool ReadSome() {
        pollfd fd{master_, POLLIN, 0};
        if (::poll(&fd, 1, 200) <= 0) return true;
        char buffer[4096];
        ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got <= 0) return got < 0 && errno == EINTR;
        output_.append(buffer, static_cast<size_t>(got));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    std::string output_;
};

// A copy of the built zebu in `directory`/bin, as a package installs it: mode 755.
fs::path InstallCopy(const fs::path& directory) {
    fs::permissions(directory, fs::perms(0755));
    fs::create_directory(directory / "bin");
    fs::path program = directory / "bin" / "zebu";
    fs::copy_file(ZEBU_BINARY, program);
    fs::permissions(program, fs::perms(0755));
    return program;
}

std::vector<std::string> Listing(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename());
    return names;
}

// Types a name and confirms it; the dialogue must have reached the patch.
void ConfirmName(SnSession& session, const std::string& name) {
    ASSERT_TRUE(session.WaitFor("Your System Name:")) << session.Screen();
    session.Type(name + "\r");
    ASSERT_TRUE(session.WaitFor("OK?")) << session.Screen();
    session.Type("Y");
}

// Who may write what: the directory of the program, the program itself.
struct WriteRights {
    const char* name;
    bool directory_writable;
};

void PrintTo(const WriteRights& rights, std::ostream* out) {
    *out << rights.name;
}

class InstalledSystemName : public ::testing::TestWithParam<WriteRights> {};

// Neither a user who may not write the directory nor one who may write the directory but not
// the program may change it: "Permission denied", the program exactly as it was, nothing left.
TEST_P(InstalledSystemName, UserWhoMayNotWriteTheProgramGetsPermissionDenied) {
    TempDir dir;
    fs::path program = InstallCopy(dir.path());
    // Root may write anywhere: the run is made as nobody, who owns neither the directory nor the
    // program. Anyone else owns both and takes the rights away from themselves.
    const bool as_root = ::geteuid() == 0;
    if (GetParam().directory_writable) {
        fs::permissions(dir / "bin", fs::perms(as_root ? 0777 : 0755));
        if (!as_root) fs::permissions(program, fs::perms(0555));
    } else if (!as_root) {
        fs::permissions(dir / "bin", fs::perms(0555));
    }
    const std::string before = ReadFile(program);

    SnSession session(program, dir.path(), as_root ? static_cast<int>(kNobody) : -1);
    ASSERT_TRUE(session.Started());
    ConfirmName(session, "TEST BBS");
    int status = session.Finish();
    fs::permissions(dir / "bin", fs::perms(0755));

    EXPECT_EQ(status, 1);
    EXPECT_TRUE(session.Shows("* ERROR *")) << session.Screen();
    EXPECT_TRUE(session.Shows("Permission denied")) << session.Screen();
    EXPECT_FALSE(session.Shows("Update completed")) << session.Screen();
    EXPECT_TRUE(ReadFile(program) == before) << "the program file was changed";
    EXPECT_EQ(fs::status(program).permissions(),
              as_root || !GetParam().directory_writable ? fs::perms(0755) : fs::perms(0555));
    EXPECT_EQ(Listing(dir / "bin"), std::vector<std::string>{"zebu"}) << "a file was left behind";
}

INSTANTIATE_TEST_SUITE_P(Rights, InstalledSystemName,
                         ::testing::Values(WriteRights{"DirectoryNotWritable", false},
                                           WriteRights{"ProgramNotWritable", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zebu::testing
