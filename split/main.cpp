// zebusplt: splits the report in the current directory into one file per report part.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "split/splitter.h"
#include "text/exit_cleanup.h"
#include "text/file_io.h"
#include "text/program_info.h"

namespace {

constexpr char kUsage[] = "Usage: zebusplt [--help | --version]";
constexpr char kHelpOption[] = "--help";
constexpr char kVersionOption[] = "--version";

int ShowHelp() {
    std::cout << kUsage << "\n"
              << "Cuts ZEBURpt.Txt in the current directory into one file per report part,\n"
              << "ZEBURpt1.Txt to ZEBURpt9.Txt, each beginning with the report's heading.\n";
    // Exit status 1 when the text could not be written to standard output.
    return std::cout.flush() ? 0 : 1;
}

int ShowVersion() {
    std::cout << zebu::VersionLine(zebu::kSplitterProgram) << "\n";
    return std::cout.flush() ? 0 : 1;
}

// Any argument but --help and --version is refused before anything is read or written.
int Refuse(const std::string& argument) {
    // Both lines go to standard error, and nothing goes to standard output, so a refused call
    // prints no report part.
    zebu::WriteErrorLine(stderr, zebu::kSplitterProgram, "unknown argument " + argument);
    zebu::WriteErrorLine(stderr, zebu::kSplitterProgram, kUsage);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    zebu::OpenClosedStandardDescriptors();
    zebu::InstallSignalHandling();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Every argument is checked before any is acted on, so one unknown argument is refused even
    // next to --help or --version.
    for (const std::string& argument : arguments) {
        if (argument != kHelpOption && argument != kVersionOption) return Refuse(argument);
    }
    // --version wins over --help wherever it stands, for example "--help --version" shows the
    // version.
    for (const std::string& argument : arguments) {
        if (argument == kVersionOption) return ShowVersion();
    }
    // Only --help can be left here, given any number of times; with no arguments at all the
    // splitter runs on the current directory.
    if (!arguments.empty()) return ShowHelp();
    return zebu::RunSplitter(".", std::cout, stderr);
}
