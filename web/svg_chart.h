// Bar charts as inline SVG for the page: one row per label, a bar for each series (or one bar of
// both), the figures as text at the bars' ends; a title, and every figure again in the
// description that screen readers read. Nothing but the page's own style is needed to draw them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zebu {

struct ChartRow {
    std::string Label;                // code page 437 (a node address from the log, a date)
    std::array<int64_t, 2> Values{};  // one per series
};

struct BarChart {
    std::string_view Title;                // what the chart shows
    std::vector<std::string_view> Series;  // the names of one or two series
    std::vector<ChartRow> Rows;
    // Two series drawn as one bar, the second after the first (a day's or an hour's calls out
    // and in); else a bar for each.
    bool Stacked = false;
};

// Appends the chart as a figure with its caption; a chart without rows says so instead.
void AppendBarChart(std::string& page, const BarChart& chart);

}  // namespace zebu
