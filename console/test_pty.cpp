/*
 * Gives tests a real pseudo-terminal. The program side gets the slave descriptor, and a collector
 * thread copies everything read from the master into a mutex-guarded buffer until the destructor
 * closes the slave. TakeOutput writes a numbered mark through the slave and waits for it to come
 * out of the master, so the bytes before the mark are all that was written up to then.
 */
#include "console/test_pty.h"

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace zebu::testing {

PseudoTerminal::PseudoTerminal(int rows, int columns) {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
        throw std::runtime_error("no pseudo-terminal");
    termios modes{};
    ::tcgetattr(slave_, &modes);
    // With OPOST left on, output processing such as turning LF into CR LF would change the bytes
    // that tests compare.
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // output bytes pass unchanged
    ::tcsetattr(slave_, TCSANOW, &modes);
    Resize(rows, columns);
    // Started last, once master_ is open and sized, because the thread reads master_ through this
    // object.
    collector_ = std::thread([this] { Collect(); });
}

PseudoTerminal::~PseudoTerminal() {
    ::close(slave_);  // the collector sees the end of the terminal
    // Joined before master_ is closed, because the collector may still be blocked reading it.
    collector_.join();
    ::close(master_);
}

void PseudoTerminal::Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
}

void PseudoTerminal::Type(const std::string& bytes) {
    if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("typing failed");
}

void PseudoTerminal::Collect() {
    char block[4096];
    for (;;) {
        ssize_t got = ::read(master_, block, sizeof block);
        // Once the slave is closed, the read on the master reports end of file or an error, and
        // that ends the thread.
        if (got <= 0) return;
        std::lock_guard<std::mutex> lock(mutex_);
        output_.append(block, static_cast<size_t>(got));
    }
}

// The terminal hands bytes over a little later than they were written: a mark written after them
// tells when all of them have come.
std::string PseudoTerminal::TakeOutput() {
    // Every call numbers its mark anew, so a mark left from an earlier call is never taken for
    // this one; the third call, for example, awaits the mark numbered 3.
    const std::string mark = "\x1bP" + std::to_string(++marks_) + "\x1b\\";
    if (::write(slave_, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size()))
        throw std::runtime_error("no mark");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            size_t at = output_.find(mark);
            if (at != std::string::npos) {
                std::string taken = output_.substr(0, at);
                output_.erase(0, at + mark.size());
                return taken;
            }
        }
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the terminal's output did not come");
        ::poll(nullptr, 0, 5);
    }
}

}  // namespace zebu::testing
