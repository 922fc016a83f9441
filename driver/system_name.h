// The BBS's name stored inside the program's own executable file (-SN): the 44-byte field as the
// build placed it, the dialogue that asks for a new name, and the patch of the executable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace zebu {

inline constexpr size_t kSystemNameFieldSize = 44;
inline constexpr int kSystemNameWidth = 40;
inline constexpr size_t kLeadInSearchBlock = 4096;

// The field as this program has it in memory: "P^", the name, "@", leftover bytes. As built it
// holds "P^Not Defined@" and fifteen "^&". The build makes it the first "P^" of the executable
// file, because the patch writes at the first one.
std::string_view StoredSystemNameField();

// The name as -SN stores it from the text typed into its 40-column field: leading and trailing
// blanks removed, the end mark "@" after it.
std::string StoredName(std::string_view typed);

// The field whose name a run's report shows. Without a name from the environment
// (ZEBU_SYSTEM_NAME; null when it is not set) that is the stored field. A name from the
// environment stands in for the stored one for this run, laid into the field as -SN would store
// it typed on a UTF-8 terminal: in code page 437, without control characters, its first 40
// characters. An empty name means "no name".
std::string SystemNameFieldForRun(std::string_view stored_field, const char* name_from_environment);

// The full path of the running program's executable file as the operating system reports it;
// empty when it cannot be had.
std::string OwnPath();

// The file offset (from 0) of the first "P^" in the open file, or -1 when there is none. The file
// is read in blocks of `block_size` bytes; each next block starts two bytes before the end of the
// last one, so that a lead-in split between two blocks is found.
int64_t FindLeadIn(int fd, const std::string& path, size_t block_size = kLeadInSearchBlock);

enum class PatchResult { kUpdated, kNoLeadIn };

// Writes `name_with_end_mark` into the file at `path` from the third byte of its first "P^" on.
// A running program cannot be written into, so the patched program is written to a new file in
// the same directory, with the same owner, group, permissions and extended attributes (file
// capabilities included), flushed to the disk and renamed over the old one; a copy that cannot
// have all of them is refused. Any failure leaves the old file as it was and is thrown as a
// Failure; a file without a lead-in is left unchanged and reported as kNoLeadIn.
PatchResult PatchSystemName(const std::string& path, std::string_view name_with_end_mark);

// The dialogue and the patch of the program file `executable`, on the screen model, with the
// console's keys. Returns the exit status (0); failures of the patch are thrown.
int ConfigureSystemName(Console& console, const std::string& executable);

// The -SN dialogue on a terminal: the banner and explanation, the name field, "OK?", and the
// patch of the running program's executable. Returns the exit status (0). Without a terminal
// nothing is changed: a one-line message goes to the plain error stream and the status is 1.
// Failures of the patch are thrown as Failure for the driver's handler.
int RunSystemNameConfiguration(Console& console);

}  // namespace zebu
