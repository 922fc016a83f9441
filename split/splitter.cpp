#include "split/splitter.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <ostream>
#include <string_view>
#include <vector>

#include "text/exit_cleanup.h"
#include "text/failure.h"
#include "text/line_reader.h"
#include "text/program_info.h"
#include "text/text_file.h"

namespace zebu {

namespace {

constexpr char kBel = '\a';
constexpr std::string_view kLineEnd = "\r\n";

// The period line, the last heading line, has "From" in columns 13 to 16.
constexpr std::string_view kPeriodMark = "From";
constexpr std::size_t kPeriodMarkColumn = 13;

// First character of a part's closing line: ╘ in the box-drawing style, ">" in the plain one.
constexpr unsigned char kBoxClosingMark = 0xD4;
constexpr char kPlainClosingMark = '>';

bool IsPeriodLine(std::string_view line) {
    return line.size() >= kPeriodMarkColumn - 1 + kPeriodMark.size() &&
           line.substr(kPeriodMarkColumn - 1, kPeriodMark.size()) == kPeriodMark;
}

bool IsClosingLine(std::string_view line) {
    if (line.empty()) return false;
    auto first = static_cast<unsigned char>(line.front());
    return first == kBoxClosingMark || first == kPlainClosingMark;
}

// The report, read line by line: a line ends at CR, and an LF right after the CR is dropped.
// Every other byte, a lone LF included, belongs to the line.
class ReportReader {
  public:
    explicit ReportReader(const std::filesystem::path& path) {
        lines_.OpenFollowingLinks(path.string());
    }

    // The next line; false when the report has no lines left. The view lasts until the next read.
    bool ReadLine(std::string_view& line) { return lines_.ReadLine(line); }
    bool AtEnd() { return lines_.AtEnd(); }

  private:
    LineReader lines_{LineEnd::kCarriageReturn};
};

// The report's lines from the first through the period line, or all of them when it has none.
std::vector<std::string> ReadHeading(ReportReader& report) {
    std::vector<std::string> heading;
    std::string_view line;
    while (report.ReadLine(line)) {
        heading.emplace_back(line);
        if (IsPeriodLine(line)) break;
    }
    return heading;
}

// Copies the non-empty lines of one part up to and including its closing line, or up to the
// end of the report.
void CopyPartLines(ReportReader& report, TextWriter& part) {
    std::string_view line;
    while (report.ReadLine(line)) {
        if (!line.empty()) part.WriteLine(line);
        if (IsClosingLine(line)) return;
    }
}

void WriteMessage(std::ostream& out, std::string_view message) {
    out << message << kLineEnd;
}

// The failure path: one beep, then the message.
void ReportBombed(std::ostream& out) {
    out << kBel;
    WriteMessage(out, "Program bombed!");
}

// Why it bombed, for standard error: the file (as named in `dir`) and the system's message.
std::string FailureReason(const Failure& failure, const std::filesystem::path& dir) {
    std::string reason;
    if (failure.SystemError() != 0) {
        reason = std::strerror(failure.SystemError());
    } else if (failure.Number() == failure::kFileAlreadyOpen) {
        reason = "a report is cut into " + std::to_string(kMaxPartFiles) + " part files at most";
    } else {
        reason = "failure " + std::to_string(failure.Number());
    }
    if (failure.Path().empty()) return reason;
    std::filesystem::path file = std::filesystem::path(failure.Path()).lexically_relative(dir);
    return (file.empty() ? failure.Path() : file.string()) + ": " + reason;
}

}  // namespace

std::string PartFileName(int part_number) {
    return "ZEBURpt" + std::to_string(part_number) + ".Txt";
}

void SplitReport(const std::filesystem::path& dir, std::ostream& out) {
    ReportReader report(dir / kReportFileName);
    const std::vector<std::string> heading = ReadHeading(report);

    for (int part_number = 1; !report.AtEnd(); ++part_number) {
        const std::string name = PartFileName(part_number);
        if (part_number > kMaxPartFiles)
            throw Failure(failure::kFileAlreadyOpen, (dir / name).string());
        // Published whole, like the report: a failure leaves no half-written part, and an older
        // part file of the number stays as it was until the new one is complete.
        TextWriter part;
        part.CreateForPublishing((dir / name).string());
        for (const std::string& line : heading) part.WriteLine(line);
        CopyPartLines(report, part);
        part.Publish();
        WriteMessage(out, name + " - Done");
    }
    WriteMessage(out, "Finished!");
}

int RunSplitter(const std::filesystem::path& dir, std::ostream& out, std::FILE* err) {
    try {
        SplitReport(dir, out);
        ThrowIfStopped();
        return 0;
    } catch (const Failure& failure) {
        if (int signal_number = failure.StopSignal()) {
            CleanUpAfterAbnormalEnd();
            EndBySignal(signal_number);
        }
        ReportBombed(out);
        WriteErrorLine(err, kSplitterProgram, FailureReason(failure, dir));
    } catch (const std::bad_alloc&) {
        ReportBombed(out);
        WriteErrorLine(err, kSplitterProgram, std::strerror(ENOMEM));
    }
    out.flush();
    return 1;
}

}  // namespace zebu
