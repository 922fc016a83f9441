// The report splitter: cuts the report "ZEBURpt.Txt" into one file per report part, each
// beginning with a copy of the report's heading lines so that it can be printed on its own.
#pragma once

#include <cstdio>
#include <filesystem>
#include <iosfwd>
#include <string>

namespace zebu {

inline constexpr char kReportFileName[] = "ZEBURpt.Txt";

// At most this many part files; a further part takes the failure path.
inline constexpr int kMaxPartFiles = 9;

// "ZEBURpt" + part number + ".Txt", e.g. "ZEBURpt1.Txt".
std::string PartFileName(int part_number);

// Splits the report in `dir` into part files in `dir` and writes one "ZEBURptN.Txt - Done" line
// per finished part and then "Finished!" to `out`. Each part file replaces an older one of its
// number only when it is complete. Throws Failure on any file failure; the part files finished
// so far stay, and nothing is left of the one being written (an older file of its number stays
// as it was).
void SplitReport(const std::filesystem::path& dir, std::ostream& out);

// The whole program: SplitReport; on a failure a beep (BEL) and "Program bombed!" on `out`, the
// reason (the file and the system's message) on `err` after the program's name, and exit
// status 1. Returns the exit
// status. A terminating signal ends the program by that signal.
int RunSplitter(const std::filesystem::path& dir, std::ostream& out, std::FILE* err);

}  // namespace zebu
