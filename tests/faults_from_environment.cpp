// The test build of zebu (zebu_with_faults): the program itself, with the file layer's faults
// taken from the environment variable ZEBU_TEST_FAULTS before main() runs. The installed program
// never reads it. Entries are separated by ";":
//   write NAME CALL ERROR   from the CALL-th write to the file NAME on, writes fail with ERROR
//                           (ENOSPC, EFBIG or EIO)
//   raise STEP NAME SIGNAL  when NAME reaches STEP (created, renamed), SIGNAL (TERM, INT, HUP,
//                           QUIT) is raised there; several in the order given
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "text/file_faults.h"

namespace {

const std::map<std::string, int> kErrors = {{"ENOSPC", ENOSPC}, {"EFBIG", EFBIG}, {"EIO", EIO}};
const std::map<std::string, int> kSignals = {
    {"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}, {"QUIT", SIGQUIT}};
const std::map<std::string, zebu::FileStep> kSteps = {{"created", zebu::FileStep::kCreated},
                                                      {"renamed", zebu::FileStep::kRenamed}};

[[noreturn]] void Refuse(const std::string& entry) {
    std::fprintf(stderr, "ZEBU_TEST_FAULTS: cannot read \"%s\"\n", entry.c_str());
    std::exit(2);
}

void AddEntry(zebu::FaultPlan& plan, const std::string& entry) {
    std::istringstream words(entry);
    std::string kind, a, b, c;
    if (!(words >> kind)) return;  // an empty entry
    if (!(words >> a >> b >> c)) Refuse(entry);
    if (kind == "write" && kErrors.count(c) != 0) {
        plan.FailWrites(a, std::atoi(b.c_str()), kErrors.at(c));
    } else if (kind == "raise" && kSteps.count(a) != 0 && kSignals.count(c) != 0) {
        plan.RaiseAt(kSteps.at(a), b, kSignals.at(c));
    } else {
        Refuse(entry);
    }
}

// Lives for the whole program: installed before main() and never taken away.
struct FaultsFromEnvironment {
    FaultsFromEnvironment() {
        const char* text = std::getenv("ZEBU_TEST_FAULTS");
        if (text == nullptr) return;
        std::istringstream entries(text);
        for (std::string entry; std::getline(entries, entry, ';');) AddEntry(plan, entry);
        installed.emplace(plan);
    }
    zebu::FaultPlan plan;
    std::optional<zebu::ScopedFileFaults> installed;
};
FaultsFromEnvironment faults_from_environment;

}  // namespace
