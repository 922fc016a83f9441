// The report splitter: cuts the report "ZEBURpt.Txt" into one file per report part, each
// beginning with a copy of the report's heading lines so that it can be printed on its own.
#pragma once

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
// per finished part and then "Finished!" to `out`. Throws Failure on any file failure; the part
// files written so far, and the lines of the one being written, stay.
void SplitReport(const std::filesystem::path& dir, std::ostream& out);

// The whole program: SplitReport, and on a failure a beep (BEL) and "Program bombed!" on `out`.
// Returns the exit status, which is 0 in every case.
int RunSplitter(const std::filesystem::path& dir, std::ostream& out);

}  // namespace zebu
