// The sort built into the program ("SORT"): whole lines in ascending byte order, the same order
// as the system's sort under LC_ALL=C. It is an external merge sort, so memory stays bounded
// however large the work file is: the input is cut into runs of a few megabytes, each run is
// sorted in memory and written to an unnamed temporary file, and the runs are merged.
#pragma once

#include <cstddef>
#include <string>

namespace zebu {

struct SortLimits {
    size_t RunBytes = 4 * 1024 * 1024;  // line bytes held in memory for one run
    size_t MergeFanIn = 32;             // runs merged at once (each with a 16 KB buffer)
};

// Sorts the lines of `input` into `output` (created fresh). A line ends at LF; a last line
// without LF gets one, as the system's sort does. The runs are unnamed files in the directory of
// `output`, so none is left behind however the program ends. Errors of the operating system are
// thrown as Failure naming `output` (a full disk is 61).
void SortFileLines(const std::string& input, const std::string& output,
                   const SortLimits& limits = {});

}  // namespace zebu
