// The system's sort program ("QSORT"): found through PATH and started directly, never through a
// shell (the work file names hold "$$", which a shell would expand).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zebu {

// The first executable regular file called `name` in the directories of `path_list` (a PATH
// value; empty entries are skipped, so an empty PATH finds nothing).
std::optional<std::string> FindOnPath(std::string_view name, std::string_view path_list);

// Runs `sort` with LC_ALL=C and no options, standard input `input`, standard output `output`,
// and waits for it. True when the sorted copy was made. When `sort` cannot be found or started,
// or does not end with status 0, no `output` is left behind (a stale one is deleted too), so
// that opening the copy later fails with "File not found". Opening `input` or creating `output`
// fails as any file operation does.
bool RunSystemSort(const std::string& input, const std::string& output);

}  // namespace zebu
