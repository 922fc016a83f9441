// Where the log's bytes come from. The period pre-pass and the scan each read the log from its
// start, block by block, so they need a regular file they can open twice. A log that is one
// already, with CR LF line ends, is read where it is. Any other log is first read once, as it
// arrives, into a private copy in the current directory, and both passes read the copy:
//   - standard input ("-"), a pipe, a FIFO, /dev/fd/N, a character device;
//   - a log compressed with gzip, bzip2, xz or zstd (told by its first bytes, whatever its
//     name), decompressed by the system's program on the way;
//   - a ZIP archive, whose one file (or whose file named FD.LOG) is unpacked by unzip;
//   - a log whose lines end in LF alone, whose LFs become CR LF on the way.
// The copy is streamed through a fixed buffer, so a run's memory does not grow with the log.
//
// A log name that is not there exactly may differ in letter case only, as DOS names do: when one
// file of its directory matches it in any case, that file is read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/error_box.h"
#include "text/file_io.h"

namespace zebu {

// The formats told apart by the first bytes of a log.
enum class LogFormat { Plain, Gzip, Bzip2, Xz, Zstd, Zip };

// The format whose signature `first_bytes` starts with; Plain for anything else.
LogFormat DetectLogFormat(std::string_view first_bytes);

// True when the first bytes of a log say that its lines end in LF alone: an LF among them and
// no CR LF.
bool LinesEndInLfAlone(std::string_view first_bytes);

// Turns every LF that does not follow a CR into CR LF, for bytes that arrive in pieces: a CR at
// the end of one piece and an LF at the start of the next are one CR LF and stay as they are.
class LineEndConverter {
  public:
    // Appends the converted `bytes` to `out`.
    void Convert(std::string_view bytes, std::string& out);

  private:
    bool after_cr_ = false;
};

// The files that the log name `name` may mean: `name` itself when it is there (anything but a
// directory), otherwise every entry of its directory, in byte order, whose name equals the
// name's last part when letter case is ignored. Empty when there is none.
std::vector<std::string> FilesMatchingLogName(const std::string& name);

// The member of a ZIP archive that holds the log, from the archive's member names (directories
// end in "/" and do not count): its only file, or else its only file whose last part is FD.LOG
// in any letter case. Empty when there is no such one.
std::string ChooseArchiveMember(const std::vector<std::string>& names);

// `member` as an unzip pattern that matches that name only: the wildcard characters and a
// leading "-" (which unzip would take for an option) are escaped.
std::string LiteralUnzipPattern(std::string_view member);

// The explanatory lines below the error box, from row 15, column 24, one after the other. On
// the screen the first line may run on over the next rows, every other line is cut to its row,
// and the lines stop at row 23, where the last one then tells how many were left out. Without a
// terminal every line is given whole, with control bytes shown as "?".
std::vector<BelowBoxLine> LinesBelowTheBox(const std::vector<std::string>& texts, bool on_terminal);

// The log as the passes read it: its own file, or a private copy that goes with this object.
class LogSource {
  public:
    explicit LogSource(std::string path) : path_(std::move(path)) {}
    // A private copy: a file of the run's own in the current directory, readable by the owner
    // only, removed when this object goes (and by a failure or a signal before that).
    explicit LogSource(TemporaryFile copy) : copy_(std::move(copy)), path_(copy_.Path()) {}

    // The file that the period pre-pass and the scan read.
    const std::string& Path() const { return path_; }
    bool IsPrivateCopy() const { return !copy_.Path().empty(); }

  private:
    TemporaryFile copy_;
    std::string path_;
};

// Finds the log named `typed_name` (as typed on the command line; "-" is standard input) and
// makes it readable by the passes. A log that is missing or ambiguous, a terminal as the log, a
// decompressor that is missing or fails, an archive without a clear log: the failure is shown
// (the error box and the lines below it) and thrown as Failure::AlreadyShown. Errors of reading
// or writing are thrown as their Failure.
LogSource OpenLogSource(const std::string& typed_name, Console& console);

}  // namespace zebu
