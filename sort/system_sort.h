// The system's sort program ("QSORT"): found in the absolute directories of PATH and started
// directly, never through a shell (the work file names hold "$$", which a shell would expand).
#pragma once

#include <string>

namespace zebu {

// Runs `sort` with LC_ALL=C and no options, standard input `input`, standard output `output`
// (created fresh), and waits for it. True when the sorted copy was made. When `sort` cannot be
// found or started, or does not end with status 0, no `output` is left behind (a stale one is
// deleted too), so that opening the copy later fails with "File not found". Opening `input` or
// creating `output` fails as any file operation does.
bool RunSystemSort(const std::string& input, const std::string& output);

}  // namespace zebu
