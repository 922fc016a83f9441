#include "split/splitter.h"

#include <new>
#include <ostream>
#include <string_view>
#include <vector>

#include "text/failure.h"
#include "text/file_io.h"
#include "text/line_reader.h"

namespace zebu {

namespace {

constexpr char kBel = '\a';
constexpr std::string_view kLineEnd = "\r\n";

// Failure number ("File already open") for a part beyond the last allowed part file.
constexpr int kFileAlreadyOpen = 55;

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

// One part file, created fresh: whatever stood under its name (a link, a FIFO) is replaced, never
// written through. Lines written before a failure stay in the file: the destructor still writes
// what it holds.
class PartWriter {
  public:
    explicit PartWriter(const std::filesystem::path& path)
        : path_(path.string()), file_(CreateFreshFile(path_)) {}
    PartWriter(const PartWriter&) = delete;
    PartWriter& operator=(const PartWriter&) = delete;
    ~PartWriter() {
        try {
            Flush();
        } catch (...) {
            // The failure that ends the splitting has been reported already.
        }
    }

    void WriteLine(std::string_view line) {
        if (buffer_.size() + line.size() + kLineEnd.size() > kBufferSize) Flush();
        buffer_.append(line);
        buffer_.append(kLineEnd);
    }

    // Writes what is held and closes the file; an error of a late write shows here.
    void Close() {
        Flush();
        file_.Close(path_);
    }

  private:
    static constexpr size_t kBufferSize = 64 * 1024;

    void Flush() {
        if (file_.Get() < 0 || buffer_.empty()) return;
        std::string pending;
        pending.swap(buffer_);
        WriteAll(file_.Get(), pending, path_);
    }

    std::string path_;
    FileDescriptor file_;
    std::string buffer_;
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
void CopyPartLines(ReportReader& report, PartWriter& part) {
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

}  // namespace

std::string PartFileName(int part_number) {
    return "ZEBURpt" + std::to_string(part_number) + ".Txt";
}

void SplitReport(const std::filesystem::path& dir, std::ostream& out) {
    ReportReader report(dir / kReportFileName);
    const std::vector<std::string> heading = ReadHeading(report);

    for (int part_number = 1; !report.AtEnd(); ++part_number) {
        if (part_number > kMaxPartFiles) throw Failure(kFileAlreadyOpen);
        const std::string name = PartFileName(part_number);
        PartWriter part(dir / name);
        for (const std::string& line : heading) part.WriteLine(line);
        CopyPartLines(report, part);
        part.Close();
        WriteMessage(out, name + " - Done");
    }
    WriteMessage(out, "Finished!");
}

int RunSplitter(const std::filesystem::path& dir, std::ostream& out) {
    try {
        SplitReport(dir, out);
    } catch (const Failure&) {
        ReportBombed(out);
    } catch (const std::bad_alloc&) {
        ReportBombed(out);
    }
    return 0;
}

}  // namespace zebu
