/*
 * Draws a bar chart as inline SVG text appended to a page. AppendBarChart first measures every row
 * in Measure, which fixes the label column, the room left for bars after the widest label and end
 * text, the row height and the largest figure. Every later step reads that one Geometry. It then
 * writes the view box, the title, a description of all figures, a legend for two series, and each
 * row at its own top. Bar widths are proportional to the largest figure, so that bar fills
 * bar_room.
 */
#include "web/svg_chart.h"

#include <algorithm>
#include <cstdio>

#include "text/format.h"
#include "web/glyph_text.h"
#include "web/web_output.h"

namespace zebu {

namespace {

// The drawing's units: the width of the view box, and a monospaced font (the page's style sets
// it) whose characters are 0.6 of its size wide, so that labels and figures take a known room.
constexpr double kWidth = 320;
constexpr double kFontSize = 10.5;
// 0.6 × 10.5 = 6.3 units a character, so the seven-character label "2:250/1" takes 44.1.
constexpr double kCharWidth = 0.6 * kFontSize;
constexpr double kBarHeight = 10;
constexpr double kBarGap = 2;
constexpr double kRowGap = 7;
constexpr double kLegendHeight = 18;
constexpr double kTextRaise = 3.7;  // from a bar's middle to the baseline of its text
constexpr double kTextGap = 4;      // between a label or a bar's end and a text

void AppendUnits(std::string& out, double value) {
    char text[32];
    // One decimal: each written width may differ from the exact ratio by up to 0.05.
    std::snprintf(text, sizeof text, "%.1f", value);
    out += text;
}

std::string FigureText(int64_t value) {
    std::string text;
    AppendGroupedNumber(text, value);
    return text;
}

// What stands at the end of a row's bar: a figure, or for a stacked bar both, "out / in".
std::string BarText(const ChartRow& row, size_t series) {
    return FigureText(row.Values[series]);
}
std::string StackText(const ChartRow& row) {
    return FigureText(row.Values[0]) + " / " + FigureText(row.Values[1]);
}

double TextWidth(std::string_view text) {
    // Counts bytes, which equals glyphs because the text is code page 437, one byte each.
    return static_cast<double>(text.size()) * kCharWidth;
}

struct Geometry {
    size_t series = 1;
    bool stacked = false;
    double bar_left = 0;
    double bar_room = 0;
    double row_height = 0;
    double top = 0;
    int64_t largest = 0;  // the largest bar (a stacked bar: its two figures together)

    size_t BarsPerRow() const { return stacked ? 1 : series; }
    double Height(size_t rows) const { return top + static_cast<double>(rows) * row_height; }
    double BarWidth(int64_t value) const {
        // Zero and negative figures draw no bar, and a chart whose largest is not positive divides
        // by nothing.
        if (value <= 0 || largest <= 0) return 0;
        return bar_room * static_cast<double>(value) / static_cast<double>(largest);
    }
};

Geometry Measure(const BarChart& chart) {
    Geometry g;
    // Values holds two figures, so more series are cut to two; an empty Series still measures as
    // one.
    g.series = std::clamp<size_t>(chart.Series.size(), 1, 2);
    // Stacked with a single series falls back to separate bars.
    g.stacked = chart.Stacked && g.series == 2;
    double label_width = 0, text_width = 0;
    for (const ChartRow& row : chart.Rows) {
        label_width = std::max(label_width, TextWidth(row.Label));
        if (g.stacked) {
            text_width = std::max(text_width, TextWidth(StackText(row)));
            // Negative parts count as zero in the sum, as BarWidth draws nothing for them.
            g.largest = std::max(g.largest, SaturatingAdd(std::max<int64_t>(row.Values[0], 0),
                                                          std::max<int64_t>(row.Values[1], 0)));
            continue;
        }
        for (size_t s = 0; s < g.series; ++s) {
            text_width = std::max(text_width, TextWidth(BarText(row, s)));
            g.largest = std::max(g.largest, row.Values[s]);
        }
    }
    g.bar_left = label_width + kTextGap;
    // Example: label 44.1, gap 4, widest end text "1,200,000" at 56.7 leaves 320 − 48.1 − 4 − 56.7
    // = 211.2. The floor of 40 keeps bars visible when the texts alone overrun the width.
    g.bar_room = std::max(40.0, kWidth - g.bar_left - kTextGap - text_width);
    const double bars = static_cast<double>(g.BarsPerRow());
    // Two separate bars: 2 × 12 − 2 + 7 = 29; one bar (stacked or one series): 10 + 7 = 17.
    g.row_height = bars * (kBarHeight + kBarGap) - kBarGap + kRowGap;
    // Two series need a band of 18 for the legend above the rows; one series has no legend and
    // only a margin of 2.
    g.top = g.series > 1 ? kLegendHeight : 2;
    return g;
}

void AppendText(std::string& page, double x, double y, const char* anchor, std::string_view cp437) {
    page += "<text x=\"";
    AppendUnits(page, x);
    page += "\" y=\"";
    AppendUnits(page, y);
    if (anchor != nullptr) {
        page += "\" text-anchor=\"";
        page += anchor;
    }
    page += "\">";
    AppendPageText(page, cp437);
    page += "</text>";
}

void AppendRect(std::string& page, size_t series, double x, double y, double width) {
    if (width <= 0) return;
    page += "<rect class=\"s";
    // series is 0 or 1 here, giving the class s0 or s1 as a single digit.
    page += static_cast<char>('0' + series);
    page += "\" x=\"";
    AppendUnits(page, x);
    page += "\" y=\"";
    AppendUnits(page, y);
    page += "\" width=\"";
    AppendUnits(page, width);
    page += "\" height=\"";
    AppendUnits(page, kBarHeight);
    page += "\"/>";
}

void AppendLegend(std::string& page, const BarChart& chart, const Geometry& g) {
    if (g.series < 2) return;
    double x = 0;
    for (size_t s = 0; s < g.series; ++s) {
        AppendRect(page, s, x, 1, kBarHeight);
        AppendText(page, x + kBarHeight + kTextGap, 1 + kBarHeight / 2 + kTextRaise, nullptr,
                   chart.Series[s]);
        // Advances past the square, both gaps and the name, plus 12 before the next entry.
        x += kBarHeight + 2 * kTextGap + TextWidth(chart.Series[s]) + 12;
    }
}

// "label: series figure, series figure; ..." for screen readers.
void AppendDescription(std::string& page, const BarChart& chart, const Geometry& g) {
    for (size_t r = 0; r < chart.Rows.size(); ++r) {
        const ChartRow& row = chart.Rows[r];
        if (r > 0) page += "; ";
        AppendPageText(page, row.Label);
        page += ": ";
        for (size_t s = 0; s < g.series; ++s) {
            if (s > 0) page += ", ";
            if (g.series > 1) {
                AppendPageText(page, chart.Series[s]);
                page += ' ';
            }
            page += FigureText(row.Values[s]);
        }
    }
    page += '.';
}

void AppendRow(std::string& page, const ChartRow& row, double top, const Geometry& g) {
    // The middle of the row's bars, leaving the row gap out; for one bar that is top + 5.
    const double middle = top + (g.row_height - kRowGap) / 2;
    AppendText(page, 0, middle + kTextRaise, nullptr, row.Label);
    if (g.stacked) {
        const double out = g.BarWidth(row.Values[0]);
        const double in = g.BarWidth(row.Values[1]);
        AppendRect(page, 0, g.bar_left, top, out);
        // The second part starts where the first ends, so the whole bar is as long as the clamped
        // sum.
        AppendRect(page, 1, g.bar_left + out, top, in);
        AppendText(page, g.bar_left + out + in + kTextGap, middle + kTextRaise, nullptr,
                   StackText(row));
        return;
    }
    for (size_t s = 0; s < g.series; ++s) {
        // Separate bars stand one under the other within the row, 12 apart.
        const double y = top + static_cast<double>(s) * (kBarHeight + kBarGap);
        const double width = g.BarWidth(row.Values[s]);
        AppendRect(page, s, g.bar_left, y, width);
        AppendText(page, g.bar_left + width + kTextGap, y + kBarHeight / 2 + kTextRaise, nullptr,
                   BarText(row, s));
    }
}

}  // namespace

void AppendBarChart(std::string& page, const BarChart& chart) {
    page += "<figure><figcaption>";
    AppendPageText(page, chart.Title);
    page += "</figcaption>\n";
    // Without rows there is nothing to measure, so no SVG is drawn at all.
    if (chart.Rows.empty()) {
        page += "<p class=\"empty\">No records to process for this report.</p></figure>\n";
        return;
    }
    const Geometry g = Measure(chart);
    page += "<svg viewBox=\"0 0 ";
    AppendUnits(page, kWidth);
    page += ' ';
    AppendUnits(page, g.Height(chart.Rows.size()));
    page += "\" role=\"img\"><title>";
    AppendPageText(page, chart.Title);
    page += "</title><desc>";
    AppendDescription(page, chart, g);
    page += "</desc>\n";
    AppendLegend(page, chart, g);
    for (size_t r = 0; r < chart.Rows.size(); ++r) {
        // Row r starts below the legend band at r whole row heights.
        AppendRow(page, chart.Rows[r], g.top + static_cast<double>(r) * g.row_height, g);
        page += '\n';
    }
    page += "</svg></figure>\n";
}

}  // namespace zebu
