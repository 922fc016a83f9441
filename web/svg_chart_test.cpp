#include "web/svg_chart.h"

#include <gtest/gtest.h>

#include <regex>

namespace zebu {
namespace {

// The widths of the chart's bars, in the order drawn, by series.
std::vector<std::pair<char, double>> Bars(const std::string& svg) {
    static const std::regex kRect(R"re(<rect class="s(\d)" x="[^"]*" y="[^"]*" width="([^"]*)")re");
    std::vector<std::pair<char, double>> bars;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), kRect);
         it != std::sregex_iterator(); ++it) {
        bars.emplace_back((*it)[1].str()[0], std::stod((*it)[2].str()));
    }
    return bars;
}

std::string Chart(const BarChart& chart) {
    std::string page;
    AppendBarChart(page, chart);
    return page;
}

// Bars are as long as their figures, the largest filling the room; a figure of 0 draws none.
// Every figure stands as text at its bar and again in the description.
TEST(SvgChart, BarsFiguresAndDescription) {
    const std::string svg = Chart({"Message bytes",
                                   {"Outgoing", "Incoming"},
                                   {{"2:250/1", {1200000, 300000}}, {"1:105/7", {600000, 0}}}});
    std::vector<std::pair<char, double>> drawn = Bars(svg);
    ASSERT_EQ(drawn.size(), 2u + 3u);  // the legend's two squares, then the bars
    EXPECT_NEAR(drawn[2].second, 4 * drawn[3].second, 0.2);
    EXPECT_NEAR(drawn[2].second, 2 * drawn[4].second, 0.2);
    EXPECT_EQ(drawn[4].first, '0');
    for (const char* figure : {">1,200,000<", ">300,000<", ">600,000<", ">0<"}) {
        EXPECT_NE(svg.find(figure), std::string::npos) << figure;
    }
    EXPECT_NE(svg.find("<desc>2:250/1: Outgoing 1,200,000, Incoming 300,000; 1:105/7: Outgoing "
                       "600,000, Incoming 0.</desc>"),
              std::string::npos);
    EXPECT_NE(svg.find("<figcaption>Message bytes</figcaption>"), std::string::npos);
    EXPECT_NE(svg.find("role=\"img\"><title>Message bytes</title>"), std::string::npos);
}

// Stacked, a row's two figures make one bar, as long as their sum.
TEST(SvgChart, StackedBars) {
    const std::string svg =
        Chart({"Calls", {"Out", "In"}, {{"00:00", {3, 1}}, {"01:00", {0, 2}}}, true});
    std::vector<std::pair<char, double>> drawn = Bars(svg);
    ASSERT_EQ(drawn.size(), 2u + 3u);  // the legend, then 3 + 1 and 2
    EXPECT_NEAR(drawn[2].second + drawn[3].second, 2 * drawn[4].second, 0.2);
    EXPECT_EQ(drawn[4].first, '1');
    EXPECT_NE(svg.find(">3 / 1<"), std::string::npos);
}

TEST(SvgChart, LabelsAreTextAndAnEmptyChartSaysSo) {
    const std::string svg = Chart({"Files", {"Callers"}, {{"<script>x</script>", {5, 0}}}});
    EXPECT_EQ(svg.find("<script"), std::string::npos);
    EXPECT_NE(svg.find("&lt;script&gt;x&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(Chart({"Files", {"Callers"}, {}}).find("No records to process for this report."),
              std::string::npos);
}

}  // namespace
}  // namespace zebu
