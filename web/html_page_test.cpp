// The page as it is written: the report's rows as table rows with the report's figures, texts
// from the log as text, nothing that loads or runs, and the top nodes the charts draw.
#include "web/html_page.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "console/cp437.h"
#include "report/part_two.h"
#include "report/report_harness.h"
#include "report/report_rows.h"

namespace zebu {
namespace {

using report_test::ReadBytes;
using report_test::ReportHarness;
using report_test::ScratchDirectory;
using report_test::SplitCrLf;

TEST(TopNodes, KeepsTheLargestSumsFirstGivenFirstAmongEqual) {
    TopNodes top;
    top.Offer("1:1/1          ", 5, 5);
    top.Offer("1:1/2", 0, 0);  // nothing to draw
    top.Offer("1:1/3", 20, 0);
    top.Offer("1:1/4", 4, 6);  // the same sum as 1:1/1, given later
    for (int i = 0; i < 20; ++i) top.Offer("9:9/" + std::to_string(i), 1, 0);
    top.Offer("1:1/5", -5, 3);
    std::vector<std::string> names;
    for (const TopNodes::Node& node : top.Nodes()) names.push_back(node.Name);
    ASSERT_EQ(names.size(), TopNodes::kKept);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"1:1/3", "1:1/1", "1:1/4", "9:9/0"}));
    EXPECT_EQ(names.back(), "9:9/11");
    EXPECT_EQ(top.Nodes()[1].Out, 5);
}

// The blank-separated pieces of a report row between its bars.
std::vector<std::string> ReportCells(const std::string& row) {
    std::istringstream pieces(row.substr(1, row.size() - 2));
    std::vector<std::string> cells;
    for (std::string piece; pieces >> piece;) cells.push_back(piece);
    return cells;
}

// The cells of the page's rows that are headed by a row header, one row a line.
std::vector<std::vector<std::string>> PageRows(const std::string& page) {
    static const std::regex kRow(R"(<tr><th>([^<\n]*)((?:<td>[^<\n]*)*)\n)");
    static const std::regex kCell(R"(<td>([^<\n]*))");
    std::vector<std::vector<std::string>> rows;
    for (auto row = std::sregex_iterator(page.begin(), page.end(), kRow);
         row != std::sregex_iterator(); ++row) {
        std::vector<std::string> cells{(*row)[1].str()};
        const std::string tds = (*row)[2].str();
        for (auto cell = std::sregex_iterator(tds.begin(), tds.end(), kCell);
             cell != std::sregex_iterator(); ++cell) {
            cells.push_back((*cell)[1].str());
        }
        rows.push_back(cells);
    }
    return rows;
}

class HtmlPageRun : public ::testing::Test {
  protected:
    void Write() {
        {
            TextWriter file("page.html");
            HtmlPage page(file);
            h.Run(kReportFile, {&page});
            file.Close();
        }
        page = ReadBytes("page.html");
        report = SplitCrLf(ReadBytes(kReportFile));
    }

    ScratchDirectory dir;
    ReportHarness h;
    std::string page;
    std::vector<std::string> report;
};

// Each row of Parts I and II is a table row whose cells are the report's figures, in the
// report's order; the TOTALS rows too.
TEST_F(HtmlPageRun, RowsShowTheReportsFigures) {
    h.UsePlainStyle();
    h.WriteWorkFiles({"2:250/1        , 1 , 1 , 0 , 61440 , 30720 , 60 , 30 ",
                      "1:105/7        , 10000 , 1 , 1 , 3000000000 , 10240 , 4 , 12 "},
                     {"2:250/1        ,NODELIST.Z12, 0 , 184320 , 1536 ",
                      "2:250/1        ,FILES.BBS   , 7 , 0 , 0 "},
                     {}, {});
    Write();
    // The report's rows and TOTALS rows of Parts I and II, in report order.
    std::vector<std::vector<std::string>> expected;
    for (const std::string& line : report) {
        std::vector<std::string> cells =
            line.size() > 2 && line[0] == '|' ? ReportCells(line) : std::vector<std::string>{};
        if (!cells.empty() &&
            (std::isdigit(static_cast<unsigned char>(cells[0][0])) || cells[0] == "TOTALS")) {
            expected.push_back(cells);
        }
    }
    ASSERT_GE(expected.size(), 6u);  // the summary's lines follow
    expected.resize(6);
    std::vector<std::vector<std::string>> rows = PageRows(page);
    rows.resize(6);
    // Part II's count of transfers stands with its word.
    ASSERT_EQ(rows[5].size(), 6u);
    EXPECT_EQ(rows[5][1], "2 transfers");
    rows[5][1] = "2";
    EXPECT_EQ(rows, expected);
    // A figure too wide for its template is shown as the report shows it.
    EXPECT_EQ(rows[0][0], "1:105/7");
    EXPECT_EQ(rows[0][1], "%10000");
}

// A transfer row's figures are taken from its row in the report; a row given without its text,
// or whose layout broke, is laid out from its figures, to the same cells.
TEST(HtmlPage, ATransferRowHasTheSameCellsWithOrWithoutItsReportText) {
    ScratchDirectory dir;
    const TransferRecord records[] = {
        {"2:250/1        ", "NODELIST.Z12", {0, 184320, 1536}},
        {"1:1/1          ", "NEGATIVE    ", {-5, 0, 7}},
        {"1:1/1          ", "NO.RATE     ", {1000, 2000, 0}},
        {"1:1/1          ", "HUGE.ZIP    ", {int64_t{123456789012}, 1, 1}},  // too wide
    };
    std::string pages[2];
    for (bool with_texts : {true, false}) {
        {
            TextWriter file("page.html");
            HtmlPage page(file);
            page.Title(TitleFacts{});
            page.PartTwoBegin(true);
            for (const TransferRecord& record : records) {
                const TransferFigures figures = DeriveTransferFigures(record.Tally);
                std::string row;
                const bool overflowed = AppendTransferRow(row, record, figures.Minutes, '|');
                page.TransferRow(
                    {record, figures, with_texts ? RowText{row, overflowed} : RowText{}});
            }
            page.PartTwoEnd(nullptr);
            page.Summary(SummaryFacts{}, SummaryText{{}, false});
            file.Close();
        }
        pages[with_texts ? 0 : 1] = ReadBytes("page.html");
    }
    EXPECT_EQ(pages[0], pages[1]);
    const std::vector<std::vector<std::string>> rows = PageRows(pages[0]);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0],
              (std::vector<std::string>{"2:250/1", "NODELIST.Z12", "0", "184,320", "1536", "2.0"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"1:1/1", "NEGATIVE", "-5", "0", "7", "-0.0"}));
    EXPECT_EQ(rows[3][2], "%123,456,789,012");  // as the report shows it
}

// Texts from the log and the stored name are text in the page; the page loads and runs nothing.
TEST_F(HtmlPageRun, LogTextsAreTextAndThePageLoadsNothing) {
    h.system_name_field = report_test::SystemNameField("<script>alert(1)</script>");
    h.WriteWorkFiles({"<b>x'&amp;     , 1 , 1 , 0 , 1 , 1 , 1 , 1 "},
                     {"1:1/1          ,<img src=x o, 1 , 0 , 1 "}, {"<iframe>       "}, {});
    Write();
    // An attribute value is always quoted, and a text holds no quote.
    for (const char* forbidden : {"<script", "<img", "<b>", "<iframe", "http:", "https:", "src=\"",
                                  "href=\"h", "url(", "@import", "<link"}) {
        EXPECT_EQ(page.find(forbidden), std::string::npos) << forbidden;
    }
    for (const char* shown :
         {"<h1>&lt;script&gt;alert(1)&lt;/script&gt;</h1>", "&lt;b&gt;x&#39;&amp;amp;",
          "&lt;img src=x o", "<li>&lt;iframe&gt;</li>"}) {
        EXPECT_NE(page.find(shown), std::string::npos) << shown;
    }
    EXPECT_NE(page.find("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                        "'none'; style-src 'unsafe-inline'; img-src data:\">"),
              std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
}

// Parts without records say so; the charts are drawn from the activity the scan counted.
TEST_F(HtmlPageRun, EmptyPartsAndTheActivityCharts) {
    h.WriteWorkFiles({}, {}, {}, {});
    h.scan.Activity.Days = {{CivilDate{1991, 7, 4}, {2, 7, 3, 0, 0, 0, 0}}};
    h.scan.Activity.Hours[9] = {2, 7, 3, 0, 0, 0, 0};
    Write();
    size_t empty = 0;
    for (size_t at = 0;
         (at = page.find("No records to process for this report.", at)) != std::string::npos;
         ++at) {
        ++empty;
    }
    EXPECT_EQ(empty, 3u + 3u);  // Parts I, II and IV, and the three charts of nodes
    EXPECT_NE(page.find("No Network Session Costs recorded for the period covered."),
              std::string::npos);
    EXPECT_NE(page.find("<desc>1991-07-04: Out 7, In 3.</desc>"), std::string::npos);
    EXPECT_NE(page.find("09:00: Out 7, In 3;"), std::string::npos);
    EXPECT_NE(page.find("<tr><th>1991-07-04<td>2<td>7<td>3<td>"), std::string::npos);
}

}  // namespace
}  // namespace zebu
