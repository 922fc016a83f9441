#include "scan/period_start.h"

#include "scan/day_header.h"

namespace zebu {

namespace {

// `count` columns from column `from` (1-based) of `line`, fewer when the line is shorter.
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

bool PeriodStartSearch::Take(std::string_view line, bool last) {
    last_line_read_.assign(line);
    if (header_found_) {
        if (!last) result_ = date_ + " " + Columns(line, 3, 8);
        return true;
    }
    if (!IsDayHeader(line)) return false;
    // A header as the logs' last line has no time line after it.
    header_found_ = true;
    date_ = HeaderDate(line);
    return last;
}

std::string FindPeriodStart(LogLines& lines, std::string& last_line_read) {
    PeriodStartSearch search;
    lines.RunPrePass(search);
    last_line_read = search.LastLineRead();
    return search.Result();
}

}  // namespace zebu
