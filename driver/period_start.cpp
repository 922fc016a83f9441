#include "driver/period_start.h"

#include <string_view>

#include "text/text_file.h"

namespace zebu {

namespace {

// Columns a to b (1-based) of `line`, fewer when the line is shorter.
std::string Columns(std::string_view line, size_t from, size_t count) {
    if (line.size() < from) return {};
    return std::string(line.substr(from - 1, count));
}

std::string HeaderDate(std::string_view header) {
    size_t fd = header.find("FD", 27);
    if (fd != std::string_view::npos) return Columns(header, 13, 13);
    if (header.size() >= 13 && header[12] == ',') {
        // No rule of its own: take the 13 date columns as the scan does, less a closing ",".
        std::string date = Columns(header, 13, 13);
        if (!date.empty() && date.back() == ',') date.pop_back();
        return date;
    }
    return Columns(header, 13, std::string_view::npos);
}

}  // namespace

std::string FindPeriodStart(const std::string& log_name, std::string& last_line_read) {
    TextReader log;
    log.OpenFollowingLinks(log_name);
    std::string result;
    while (!log.AtEndOfFile()) {
        last_line_read = log.ReadTextLine();
        if (last_line_read.find("---") == std::string::npos) continue;
        std::string date = HeaderDate(last_line_read);
        // A header as the log's last line has no time line after it.
        if (log.AtEndOfFile()) break;
        last_line_read = log.ReadTextLine();
        result = date + " " + Columns(last_line_read, 3, 8);
        break;
    }
    if (log.AtEndOfFile()) result = kNoStartTime;
    return result;
}

}  // namespace zebu
