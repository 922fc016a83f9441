/*
 * Keeps a process-wide pointer to the test's fault hooks and implements FaultPlan as lists of
 * rules matched by base file name under one mutex. ScopedFileFaults swaps the pointer in and puts
 * the previous one back when it goes, so scopes nest.
 */
#include "text/file_faults.h"

#include <signal.h>

#include <atomic>

#include "text/file_io.h"

namespace zebu {

namespace {

std::atomic<FileFaults*> installed{nullptr};

bool NameMatches(const std::string& name, const std::string& path) {
    return name.empty() || BaseNameOf(path) == name;
}

}  // namespace

FileFaults* InstalledFileFaults() {
    return installed.load(std::memory_order_relaxed);
}

ScopedFileFaults::ScopedFileFaults(FileFaults& faults) : previous_(installed.exchange(&faults)) {}

ScopedFileFaults::~ScopedFileFaults() {
    installed.store(previous_);
}

FaultPlan& FaultPlan::FailWrites(std::string name, int call, int error) {
    std::lock_guard<std::mutex> lock(mutex_);
    writes_.push_back({std::move(name), call, error});
    return *this;
}

FaultPlan& FaultPlan::RaiseAt(FileStep step, std::string name, int signal_number) {
    std::lock_guard<std::mutex> lock(mutex_);
    signals_.push_back({step, std::move(name), signal_number});
    return *this;
}

int FaultPlan::WriteError(const std::string& path, size_t) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (WriteRule& rule : writes_) {
        // Only writes to a matching file advance the count: with call 3, writes 1 and 2 go ahead
        // and every later one fails.
        if (NameMatches(rule.name, path) && ++rule.calls_seen >= rule.call) return rule.error;
    }
    return 0;
}

void FaultPlan::AtStep(FileStep step, const std::string& path) {
    std::vector<int> to_raise;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const SignalRule& rule : signals_) {
            if (rule.step == step && NameMatches(rule.name, path))
                to_raise.push_back(rule.signal_number);
        }
    }
    // Raised after the lock is released, so a handler that runs during raise never finds the mutex
    // held.
    for (int signal_number : to_raise) ::raise(signal_number);
}

}  // namespace zebu
