/*
 * Builds the version line from the program name, the version text and the release given by the
 * build, and writes error lines prefixed with the program name.
 */
#include "text/program_info.h"

namespace zebu {

std::string_view LinuxRelease() {
    return ZEBU_LINUX_RELEASE;  // the project's version, given by the build
}

std::string VersionLine(std::string_view program) {
    return std::string(program) + " " + kVersionText + " (Linux release " +
           std::string(LinuxRelease()) + ")";
}

// A null stream writes nothing, and the flush makes the line appear at once.
void WriteErrorLine(std::FILE* stream, std::string_view program, std::string_view text) {
    if (stream == nullptr) return;
    std::string line = std::string(program) + ": " + std::string(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

}  // namespace zebu
