// The shape of a line that the mailer itself writes, by which a log is told from a file that is
// none (an empty file, a program, a damaged disk's bytes).
#pragma once

#include <string_view>

namespace zebu {

// True for a day header (ten "-" from column 1) or an event line: a mark in column 1 (a
// printable character), a blank, the time "H:MM:SS" in columns 3 to 10 with a one-digit hour
// padded by a blank, and two blanks.
bool HasMailerShape(std::string_view line);

}  // namespace zebu
