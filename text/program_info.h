// Who speaks: the programs' names, the version text the report and the banner show, the release
// of this port that the package carries, and the lines both programs write about themselves.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace zebu {

inline constexpr std::string_view kZebuProgram = "zebu";
inline constexpr std::string_view kSplitterProgram = "zebusplt";

// The program's own version, as the banner, the help screen and the report show it.
inline constexpr const char* kVersionText = "1.01e";

// The release of this port, as the package carries it ("1.1.0").
std::string_view LinuxRelease();

// The one line of --version: "zebu 1.01e (Linux release 1.1.0)".
std::string VersionLine(std::string_view program);

// Writes a line to standard error (or `stream`) that starts with the program's name, so that a
// mail from a script that runs both programs says which one spoke: "zebu: File not found".
void WriteErrorLine(std::FILE* stream, std::string_view program, std::string_view text);

}  // namespace zebu
