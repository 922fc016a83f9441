// For tests: a pseudo-terminal of a given size that a TerminalMirror can draw on and keys can be
// typed into. What the program writes is collected by a thread, so that no write ever blocks.
#pragma once

#include <mutex>
#include <string>
#include <thread>

namespace zebu::testing {

class PseudoTerminal {
  public:
    PseudoTerminal(int rows, int columns);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // The program's side: what a mirror draws on and keys are read from.
    int fd() const { return slave_; }
    void Resize(int rows, int columns);
    // Keys typed at the terminal.
    void Type(const std::string& bytes);
    // Everything the program wrote since the last call (the terminal passes bytes unchanged).
    std::string TakeOutput();

  private:
    void Collect();

    int master_ = -1;
    int slave_ = -1;
    std::thread collector_;
    std::mutex mutex_;
    std::string output_;
    int marks_ = 0;
};

}  // namespace zebu::testing
