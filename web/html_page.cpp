#include "web/html_page.h"

#include <algorithm>
#include <cstdio>

#include "report/report_rows.h"
#include "scan/cost_lines.h"
#include "text/program_info.h"
#include "web/glyph_text.h"
#include "web/svg_chart.h"

namespace zebu {

namespace {

// The page's whole style. Colours are variables, set again for a dark scheme and for paper. The
// charts come first on the screen (their section is the last one of the page, for it can only
// be drawn when every row has been written), and wide tables scroll on their own.
constexpr std::string_view kStyle = R"(
:root{color-scheme:light dark;--bg:#fbfbf9;--fg:#1d2125;--muted:#596069;--rule:#d6d9dd;
--head:#eef1f4;--zebra:#f4f5f6;--s0:#2a64b2;--s1:#c4561a;--accent:#1f5fb0}
@media (prefers-color-scheme:dark){:root{--bg:#14171b;--fg:#e3e5e8;--muted:#a1a8b0;
--rule:#343a42;--head:#1f242a;--zebra:#191d22;--s0:#74abff;--s1:#ff9b5e;--accent:#8db9ff}}
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%;text-size-adjust:100%}
body{margin:0;background:var(--bg);color:var(--fg);
font:15px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"Noto Sans","DejaVu Sans",sans-serif}
header,nav,main,footer{max-width:78rem;margin:0 auto;padding:0 1rem}
header{padding-top:1.25rem}
h1{font-size:1.55rem;line-height:1.2;margin:.15rem 0 .3rem;overflow-wrap:anywhere}
h2{font-size:1.2rem;margin:0 0 .6rem}
h3{font-size:1rem;margin:1rem 0 .4rem}
.log{color:var(--muted);margin:0;overflow-wrap:anywhere}
.period{margin:0 0 .6rem}
dl{display:grid;grid-template-columns:max-content 1fr;gap:.1rem 1rem;margin:0 0 1rem}
dt{color:var(--muted)}
dd{margin:0;overflow-wrap:anywhere}
nav ul{list-style:none;display:flex;flex-wrap:wrap;gap:.2rem 1rem;margin:0;padding:.5rem 0;
border-top:1px solid var(--rule);border-bottom:1px solid var(--rule)}
a{color:var(--accent)}
main{display:flex;flex-direction:column}
#charts{order:-1}
section{margin-top:1.6rem}
.scroll{overflow-x:auto;border:1px solid var(--rule);border-radius:4px}
.scroll:focus{outline:2px solid var(--accent)}
table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums}
th,td{padding:.28rem .6rem;border-bottom:1px solid var(--rule);white-space:nowrap;
vertical-align:baseline}
thead th{background:var(--head);font-weight:600;text-align:center;vertical-align:bottom}
td{text-align:right}
tbody th,tfoot th,.part-2 td:first-of-type,.part-3 td:nth-of-type(-n+2){text-align:left;
font-weight:normal;font-family:ui-monospace,"DejaVu Sans Mono",Menlo,Consolas,monospace;
font-size:.92em}
tbody tr:nth-child(even){background:var(--zebra)}
tfoot th,tfoot td{font-weight:600;border-top:2px solid var(--muted);border-bottom:0}
.figures th{text-align:left;font-family:inherit;font-size:1em}
.charts{display:grid;grid-template-columns:repeat(auto-fill,minmax(min(100%,25rem),1fr));gap:1rem}
figure{margin:0;padding:.6rem .7rem;border:1px solid var(--rule);border-radius:4px}
figcaption{font-weight:600;margin-bottom:.35rem}
svg{display:block;width:100%;max-width:28rem;height:auto}
svg text{fill:var(--fg);font:10.5px ui-monospace,"DejaVu Sans Mono",Menlo,Consolas,monospace}
.s0{fill:var(--s0)}
.s1{fill:var(--s1)}
ul.nodes{columns:11rem;column-gap:1.5rem;margin:0;padding-left:1.2rem;
font-family:ui-monospace,"DejaVu Sans Mono",Menlo,Consolas,monospace}
.empty{font-style:italic;color:var(--muted)}
footer{color:var(--muted);padding-top:2rem;padding-bottom:2rem;font-size:.9em}
@media print{
@page{size:A4;margin:12mm}
:root{--bg:#fff;--fg:#000;--muted:#444;--rule:#aaa;--head:#eee;--zebra:#fff;--s0:#2a64b2;
--s1:#c4561a}
body{font-size:9pt}
nav{display:none}
header,main,footer{max-width:none;padding:0}
.scroll{overflow:visible;border:0}
th,td{padding:1px 4px}
tr,figure{break-inside:avoid}
h2,h3{break-after:avoid}
.charts{grid-template-columns:1fr 1fr}
}
)";

// Two header rows giving eight columns: the node, three call counts, two byte counts, the rate and
// the minutes. These match, in order, the cells NodeRow and PartOneEnd write.
constexpr std::string_view kPartOneHead =
    "<thead><tr><th scope=\"col\" rowspan=\"2\">Zone:Net/Node Number</th>"
    "<th scope=\"colgroup\" colspan=\"3\">Telephone Calls</th>"
    "<th scope=\"colgroup\" colspan=\"2\">Message Bytes</th>"
    "<th scope=\"col\" rowspan=\"2\">CPS Avg</th><th scope=\"col\" rowspan=\"2\">Tran Min</th></tr>"
    "<tr><th scope=\"col\">Out</th><th scope=\"col\">Connect</th><th scope=\"col\">In</th>"
    "<th scope=\"col\">Outgoing</th><th scope=\"col\">Incoming</th></tr></thead>\n";
// Six columns, matching TransferRow's header, file name and four ByteCells. The table's class
// "part-2" is what lets the style left-align the file name through .part-2 td:first-of-type.
constexpr std::string_view kPartTwoHead =
    "<thead><tr><th scope=\"col\" rowspan=\"2\">Zone:Net/Node Number</th>"
    "<th scope=\"col\" rowspan=\"2\">File Names</th>"
    "<th scope=\"colgroup\" colspan=\"2\">File Bytes</th>"
    "<th scope=\"col\" rowspan=\"2\">CPS Rate</th><th scope=\"col\" rowspan=\"2\">Tran "
    "Min</th></tr>"
    "<tr><th scope=\"col\">Outgoing</th><th scope=\"col\">Incoming</th></tr></thead>\n";
// Seven columns, matching CostRow's cells in order. The style's .part-3 td:nth-of-type(-n+2)
// left-aligns the date and time cells.
constexpr std::string_view kPartThreeHead =
    "<thead><tr><th scope=\"col\" rowspan=\"2\">Zone:Net/Node Number</th>"
    "<th scope=\"colgroup\" colspan=\"2\">Logged At</th>"
    "<th scope=\"colgroup\" colspan=\"3\">Session Time</th>"
    "<th scope=\"col\" rowspan=\"2\">Cost</th></tr>"
    "<tr><th scope=\"col\">Date</th><th scope=\"col\">Time</th><th scope=\"col\">Hrs</th>"
    "<th scope=\"col\">Mins</th><th scope=\"col\">Secs</th></tr></thead>\n";
// The first header cell is empty because ActivityRow's label is the row header. The seven named
// columns follow the order of the counts ActivityRow loops over.
constexpr std::string_view kActivityHead =
    "<thead><tr><th scope=\"col\"></th><th scope=\"col\">Sessions</th><th scope=\"col\">Calls "
    "Out</th><th scope=\"col\">Calls In</th>"
    "<th scope=\"col\">Message Bytes Out</th><th scope=\"col\">Message Bytes In</th>"
    "<th scope=\"col\">File Bytes Out</th><th scope=\"col\">File Bytes In</th></tr></thead>\n";

// The note written for Parts I, II and IV when they have nothing to list.
constexpr std::string_view kNoRecords = "No records to process for this report.";

// The speeds of the summary from the highest down, as the report lists them; CallerSpeedCounts
// runs from 1200 up to 28800, then Other.
std::string SpeedLabel(size_t index) {
    // Every index below the last names its speed from kCallerSpeeds. The last index is the
    // catch-all class.
    return index + 1 == kSpeedClasses ? "Other" : std::to_string(kCallerSpeeds[index]);
}
// Yields the indices of the named speeds in falling order, then the catch-all last. With four
// classes, for example, the order is 2, 1, 0, 3.
std::vector<size_t> SpeedsFromTheTop() {
    std::vector<size_t> order;
    // The test `i-- > 0` checks before decrementing, so the loop starts at kSpeedClasses - 2 and
    // ends at 0 without the unsigned index wrapping.
    for (size_t i = kSpeedClasses - 1; i-- > 0;) order.push_back(i);
    order.push_back(kSpeedClasses - 1);
    return order;
}

// The most days the chart of days draws: the last ones; the table lists them all.
constexpr size_t kChartedDays = 62;

// Hour 7 gives "07:00". The buffer of eight holds the five characters of any hour from 0 to 99
// plus the terminating NUL.
std::string HourLabel(int hour) {
    char label[8];
    std::snprintf(label, sizeof label, "%02d:00", hour);
    return label;
}

// Each kept node becomes one chart row whose two values are out then in, in the same order as the
// series names Charts gives. The list is already largest first.
std::vector<ChartRow> TopNodeRows(const TopNodes& top) {
    std::vector<ChartRow> rows;
    for (const TopNodes::Node& node : top.Nodes()) rows.push_back({node.Name, {node.Out, node.In}});
    return rows;
}

}  // namespace

// Keeps nodes_ sorted by falling sum, so the insertion point is the first node whose sum is
// strictly smaller. Equal sums therefore stay behind the ones offered earlier. For example, with
// fifteen kept and the smallest sum at 10, an offer of 10 finds no smaller sum and is dropped,
// while an offer of 11 is inserted above the 10, which is then popped.
void TopNodes::Offer(std::string_view name, int64_t out, int64_t in) {
    // SaturatingAdd keeps a huge pair from overflowing into a negative sum that would wrongly be
    // dropped or misplaced.
    const int64_t sum = SaturatingAdd(out, in);
    if (sum <= 0) return;  // nothing to draw
    auto sum_of = [](const Node& n) { return SaturatingAdd(n.Out, n.In); };
    auto at =
        std::find_if(nodes_.begin(), nodes_.end(), [&](const Node& n) { return sum_of(n) < sum; });
    // When no kept node is smaller and the list is full, the new node would land at the end and be
    // popped at once, so it is not inserted.
    if (at == nodes_.end() && nodes_.size() >= kKept) return;
    nodes_.insert(at, Node{std::string(TrimRight(name)), out, in});
    if (nodes_.size() > kKept) nodes_.pop_back();
}

// Every text that comes from a log goes through here, and never through Markup. Per the tests, &,
// <, >, " and ' become entities and every byte becomes its code page 437 glyph.
void HtmlPage::Text(std::string_view cp437) {
    AppendPageText(out_.text, cp437);
}

// The id is written as markup without escaping, so callers pass only fixed ids. The heading's id
// "<id>-h" is the label TableBegin refers to when the table shares the section's id.
void HtmlPage::SectionBegin(std::string_view id, std::string_view heading) {
    Markup("<section id=\"");
    Markup(id);
    Markup("\" aria-labelledby=\"");
    Markup(id);
    Markup("-h\"><h2 id=\"");
    Markup(id);
    Markup("-h\">");
    Text(heading);
    Markup("</h2>\n");
}

// Opens the tbody as well, but TableEnd does not close it, so each caller writes "</tbody>"
// itself, before a tfoot when there is one. An empty table_head, as for "totals", gives a table
// with no thead.
void HtmlPage::TableBegin(std::string_view id, std::string_view table_head) {
    Markup("<div class=\"scroll\" role=\"region\" tabindex=\"0\" aria-labelledby=\"");
    Markup(id);
    Markup("-h\"><table class=\"");
    Markup(id);
    Markup("\">\n");
    Markup(table_head);
    Markup("<tbody>\n");
}

// Closes only the table and its scrolling wrapper. The tbody or tfoot must already be closed by
// the caller.
void HtmlPage::TableEnd() {
    Markup("</table></div>\n");
}

// The "empty" class shows the note in italics in the muted colour.
void HtmlPage::NoRecords(std::string_view text) {
    Markup("<p class=\"empty\">");
    Text(text);
    Markup("</p>\n");
}

// The rows of the tables leave out the end tags of their cells and rows, which HTML implies: a
// page of a large log is mostly rows, and they are half as long so.
void HtmlPage::RowHeader(std::string_view cp437) {
    // Trailing blanks are trimmed before escaping, so fixed-width log fields do not end in
    // padding.
    Markup("<tr><th>");
    Text(TrimRight(cp437));
}

// AppendFigure lays out the value through the pattern. The template lets the same cell take the
// integer figures and the float minutes and hours.
template <typename Value>
void HtmlPage::FigureCell(const NumberTemplate& pattern, Value value) {
    Markup("<td>");
    AppendFigure(Page(), pattern, value);
}

// Used by the activity tables, whose counts have no column template. The figure is written with
// grouped digits.
void HtmlPage::GroupedCell(int64_t value) {
    Markup("<td>");
    AppendGroupedNumber(Page(), value);
}

void HtmlPage::TextCell(std::string_view cp437) {
    Markup("<td>");
    Text(TrimRight(cp437));
}

void HtmlPage::ByteCells(int64_t out, int64_t in, int64_t rate,
                         const NumberTemplate& minutes_pattern, float minutes) {
    using namespace byte_columns;
    FigureCell(kBytes, out);
    FigureCell(kBytes, in);
    FigureCell(kRate, rate);
    FigureCell(minutes_pattern, minutes);
    RowEnd();
}

// A row is the unit after which the buffer may be handed to the file. This is what keeps only a
// bounded part of a large page in memory.
void HtmlPage::RowEnd() {
    Markup("\n");
    out_.WriteIfLarge();
}

// The rows of Parts I to III as the functions above write them, built in place (RowInPlace).
// The markup's room: the longest row's tags and the end of the line.
constexpr size_t kRowMarkupRoom = 64;

namespace {

// The cells of a row built in place: its header, a text, a figure through its template.
void PutRowHeader(RowInPlace& row, std::string_view cp437) {
    // Unlike RowHeader, this does not trim. Callers trim first, because the room they reserve is
    // sized on the trimmed length.
    row.Markup("<tr><th>");
    row.PageText(cp437);
}
void PutTextCell(RowInPlace& row, std::string_view cp437) {
    row.Markup("<td>");
    row.PageText(cp437);
}
// Room for each such figure is reserved by the caller through the template's CompactRoom.
template <typename Value>
void PutFigureCell(RowInPlace& row, const NumberTemplate& pattern, Value value) {
    row.Markup("<td>");
    row.Figure(pattern, value);
}

}  // namespace

// Ends a row built in place: true when it was kept, false when the ordinary way must write it.
bool HtmlPage::EndRowInPlace(RowInPlace& row) {
    // The newline is counted in kRowMarkupRoom. Per the header, a false result leaves nothing of
    // the row written, and the caller's ordinary path then calls RowEnd, which does its own
    // WriteIfLarge.
    row.Char('\n');
    if (!row.Done()) return false;
    out_.WriteIfLarge();
    return true;
}

// The room is the sum of the markup bound, the escaped node's bound and each column's CompactRoom,
// with the two byte columns counted twice. Each Put call below must keep the cell order of
// NodeRow's ordinary path.
bool HtmlPage::NodeRowInPlace(const NodeRowFacts& facts) {
    using namespace part_one_row;
    using byte_columns::kBytes, byte_columns::kRate, byte_columns::kRowMinutes;
    const std::string_view node = TrimRight(facts.Node);
    RowInPlace row(Page(), kRowMarkupRoom + PageTextRoom(node.size()) + kCallsOut.CompactRoom() +
                               kConnects.CompactRoom() + kCallsIn.CompactRoom() +
                               2 * kBytes.CompactRoom() + kRate.CompactRoom() +
                               kRowMinutes.CompactRoom());
    PutRowHeader(row, node);
    PutFigureCell(row, kCallsOut, facts.Group.CallsOut);
    PutFigureCell(row, kConnects, facts.Group.Connects);
    PutFigureCell(row, kCallsIn, facts.Group.CallsIn);
    PutFigureCell(row, kBytes, facts.Group.MessageBytesOut);
    PutFigureCell(row, kBytes, facts.Group.MessageBytesIn);
    PutFigureCell(row, kRate, facts.Figures.Cps);
    PutFigureCell(row, kRowMinutes, facts.Figures.Minutes);
    return EndRowInPlace(row);
}

// A transfer row's figures are those its row in the report shows: Part II has a row for every
// transfer, and taking them from there spares laying each one out again.
bool HtmlPage::TransferRowInPlace(const TransferRowFacts& facts) {
    // The four figures are taken as already laid out in the report's row. When the row yields
    // none, the page falls back to laying them out again in TransferRow.
    const std::optional<ByteColumnTexts> figures = ByteColumnsOfRow(facts.Row);
    if (!figures) return false;
    const std::string_view node = TrimRight(facts.Record.NodeId);
    const std::string_view file = TrimRight(facts.Record.FileNameField);
    // Both texts share one PageTextRoom bound on their joined length. The ready-made figures need
    // only their own lengths.
    RowInPlace row(Page(), kRowMarkupRoom + PageTextRoom(node.size() + file.size()) +
                               figures->BytesOut.size() + figures->BytesIn.size() +
                               figures->Rate.size() + figures->Minutes.size());
    PutRowHeader(row, node);
    PutTextCell(row, file);
    for (std::string_view figure :
         {figures->BytesOut, figures->BytesIn, figures->Rate, figures->Minutes}) {
        row.Markup("<td>");
        // The figure texts are written as given, without passing through PageText.
        row.Bytes(figure);
    }
    return EndRowInPlace(row);
}

// The node, date and time are trimmed up front, both for the room and for the cells written below.
bool HtmlPage::CostRowInPlace(const CostValues& values) {
    using namespace cost_row;
    const std::string_view node = TrimRight(values.Node);
    const std::string_view date = TrimRight(values.Date);
    const std::string_view time = TrimRight(values.Time);
    RowInPlace row(Page(), kRowMarkupRoom + PageTextRoom(node.size() + date.size() + time.size()) +
                               kHours.CompactRoom() + kMinutes.CompactRoom() +
                               kSeconds.CompactRoom() + kCost.CompactRoom());
    PutRowHeader(row, node);
    PutTextCell(row, date);
    PutTextCell(row, time);
    PutFigureCell(row, kHours, values.Hours);
    PutFigureCell(row, kMinutes, values.Minutes);
    PutFigureCell(row, kSeconds, values.Seconds);
    PutFigureCell(row, kCost, values.Cost);
    return EndRowInPlace(row);
}

// Writes everything up to the opening of main. Every later part is written inside main, and
// Summary closes it.
void HtmlPage::Title(const TitleFacts& title) {
    // The system name is the heading only when that line is chosen and the name is not empty.
    // Otherwise the log's title serves, both in the page's title and in its h1.
    const bool named = title.NameLine == SystemNameLine::Name && !title.SystemName.empty();
    const std::string_view heading = named ? std::string_view(title.SystemName) : title.LogTitle;
    // The Content-Security-Policy allows no source except inline style and data: images, so the
    // page can fetch nothing and run no script.
    Markup(
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'; img-src data:\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta name=\"color-scheme\" content=\"light dark\">\n<title>");
    Text(heading);
    Markup(": Log Statistics</title>\n<style>");
    Markup(kStyle);
    Markup("</style>\n</head>\n<body>\n<header>\n<p class=\"log\">");
    Text(title.LogTitle);
    Markup(" &middot; ZEBU Version ");
    Text(title.Version);
    Markup("</p>\n<h1>");
    Text(heading);
    Markup("</h1>\n<p class=\"period\">Log Statistics for the period ");
    Text(title.PeriodText);
    Markup("</p>\n<dl>\n<dt>Logs read</dt><dd>");
    // The log names are joined with ", ", and each is escaped on its own.
    for (size_t i = 0; i < title.Logs.size(); ++i) {
        if (i > 0) Markup(", ");
        Text(title.Logs[i]);
    }
    Markup("</dd>\n");
    // The span of days is shown only when both ends are known.
    if (title.FirstDay && title.LastDay) {
        Markup("<dt>Days</dt><dd>");
        Text(IsoText(*title.FirstDay));
        Markup(" to ");
        Text(IsoText(*title.LastDay));
        Markup("</dd>\n");
    }
    // Either end of the chosen period may be open. An open end reads "the start" or "the end".
    if (title.From || title.To) {
        Markup("<dt>Period chosen</dt><dd>");
        Text(title.From ? IsoText(*title.From) : "the start");
        Markup(" to ");
        Text(title.To ? IsoText(*title.To) : "the end");
        Markup("</dd>\n");
    }
    // Each link targets a section id that SectionBegin writes later. "#charts" goes to the section
    // written last, which the style places first.
    Markup(
        "</dl>\n</header>\n<nav aria-label=\"Contents\"><ul>"
        "<li><a href=\"#charts\">Charts</a></li><li><a href=\"#part-1\">Part I</a></li>"
        "<li><a href=\"#part-2\">Part II</a></li><li><a href=\"#part-3\">Part III</a></li>"
        "<li><a href=\"#part-4\">Part IV</a></li><li><a href=\"#part-5\">Part V</a></li>"
        "<li><a href=\"#activity\">Activity</a></li></ul></nav>\n<main>\n");
}

// The table is opened only when there are records, and PartOneEnd closes one only when given
// totals. A part with records must therefore end with totals, and one without must end with
// nullptr.
void HtmlPage::PartOneBegin(bool has_records) {
    SectionBegin("part-1", "Part I - Message Transfers & Calls");
    if (has_records) TableBegin("part-1", kPartOneHead);
}

void HtmlPage::NodeRow(const NodeRowFacts& row) {
    using namespace part_one_row;
    // The cell-by-cell path below runs only when the row could not be built in place.
    if (!NodeRowInPlace(row)) {
        RowHeader(row.Node);
        FigureCell(kCallsOut, row.Group.CallsOut);
        FigureCell(kConnects, row.Group.Connects);
        FigureCell(kCallsIn, row.Group.CallsIn);
        ByteCells(row.Group.MessageBytesOut, row.Group.MessageBytesIn, row.Figures.Cps,
                  byte_columns::kRowMinutes, row.Figures.Minutes);
    }
    // Both charts are fed from every row, whichever way it was written. Offer trims the name and
    // ignores nodes whose sum is not above 0.
    message_bytes_.Offer(row.Node, row.Group.MessageBytesOut, row.Group.MessageBytesIn);
    calls_.Offer(row.Node, row.Group.CallsOut, row.Group.CallsIn);
}

// A null totals pointer means there was nothing to list, so only the note is written and there is
// no table to close.
void HtmlPage::PartOneEnd(const PartOneTotalsFacts* totals) {
    if (totals == nullptr) {
        NoRecords(kNoRecords);
    } else {
        using namespace part_one_totals;
        const PartOneTotals& t = totals->Totals;
        // The footer row is left open, and ByteCells ends it with its RowEnd.
        Markup("</tbody>\n<tfoot><tr><th>TOTALS");
        FigureCell(kCallsOut, t.CallsOut);
        FigureCell(kConnects, t.Connects);
        FigureCell(kCallsIn, t.CallsIn);
        ByteCells(t.BytesOut, t.BytesIn, t.AverageCps, byte_columns::kTotalsMinutes, t.Minutes);
        Markup("</tfoot>\n");
        TableEnd();
    }
    Markup("</section>\n");
}

// Follows the same rule as Part I: the table opens only with records, and PartTwoEnd closes it
// only when given totals.
void HtmlPage::PartTwoBegin(bool has_records) {
    SectionBegin("part-2", "Part II - Network File Transfers");
    if (has_records) TableBegin("part-2", kPartTwoHead);
}

void HtmlPage::TransferRow(const TransferRowFacts& row) {
    if (TransferRowInPlace(row)) return;
    RowHeader(row.Record.NodeId);
    TextCell(row.Record.FileNameField);
    ByteCells(row.Record.Tally.FileBytesOut, row.Record.Tally.FileBytesIn,
              row.Record.Tally.FileRate, byte_columns::kRowMinutes, row.Figures.Minutes);
}

// Writes no markup. It only feeds the file bytes chart from the node's sums of its transfers.
void HtmlPage::NodeTransfers(const NodeTransfersFacts& node) {
    file_bytes_.Offer(node.Node, node.BytesOut, node.BytesIn);
}

void HtmlPage::PartTwoEnd(const PartTwoTotalsFacts* totals) {
    if (totals == nullptr) {
        NoRecords(kNoRecords);
    } else {
        const PartTwoTotals& t = totals->Totals;
        // The count of transfers fills the cell under the file names column.
        Markup("</tbody>\n<tfoot><tr><th>TOTALS<td>");
        AppendGroupedNumber(Page(), t.Records);
        Markup(" transfers");
        ByteCells(t.BytesOut, t.BytesIn, t.AverageCps, byte_columns::kTotalsMinutes, t.Minutes);
        Markup("</tfoot>\n");
        TableEnd();
    }
    Markup("</section>\n");
}

void HtmlPage::PartThreeBegin(bool has_rows) {
    SectionBegin("part-3", "Part III - Network Session Costs");
    rows_open_ = has_rows;
    if (has_rows) {
        TableBegin("part-3", kPartThreeHead);
    } else {
        NoRecords("No Network Session Costs recorded for the period covered.");
    }
}

void HtmlPage::CostRow(const CostRowFacts& row) {
    if (row.Values == nullptr) return;  // a run that writes the page keeps every row's values
    const CostValues& v = *row.Values;
    // The in-place path is tried first, and the cells below write the same seven columns when it
    // fails.
    if (CostRowInPlace(v)) return;
    RowHeader(v.Node);
    TextCell(v.Date);
    TextCell(v.Time);
    FigureCell(cost_row::kHours, v.Hours);
    FigureCell(cost_row::kMinutes, v.Minutes);
    FigureCell(cost_row::kSeconds, v.Seconds);
    FigureCell(cost_row::kCost, v.Cost);
    RowEnd();
}

void HtmlPage::PartThreeEnd() {
    if (rows_open_) {
        Markup("</tbody>\n");
        TableEnd();
    }
    Markup("</section>\n");
}

// rows_open_ is set again here, so its Part III value does not carry over.
void HtmlPage::PartFourBegin(bool has_records) {
    SectionBegin("part-4", "Part IV - Undialable Nodes");
    rows_open_ = has_records;
    if (has_records) {
        Markup("<ul class=\"nodes\">\n");
    } else {
        NoRecords(kNoRecords);
    }
}

// List items keep their end tags, unlike table rows. Each node is a point where the buffer may be
// written out.
void HtmlPage::UndialableNode(std::string_view node) {
    Markup("<li>");
    Text(TrimRight(node));
    Markup("</li>\n");
    out_.WriteIfLarge();
}

void HtmlPage::PartFourEnd() {
    if (rows_open_) Markup("</ul>\n");
    Markup("</section>\n");
}

void HtmlPage::Summary(const SummaryFacts& summary, const SummaryText&) {
    using namespace summary_field;
    SectionBegin("part-5", "Part V - Summary");
    // The two tables sit in two divs of a "charts" grid, so they stand side by side on a wide
    // screen.
    Markup("<div class=\"charts\"><div>\n<h3 id=\"callers-h\">BBS Callers</h3>\n");
    // The id "callers" makes TableBegin label the table with the h3 "callers-h" written just above
    // it.
    TableBegin("callers",
               "<thead><tr><th scope=\"col\">Speed</th>"
               "<th scope=\"col\">Callers</th></tr></thead>\n");
    for (size_t index : SpeedsFromTheTop()) {
        RowHeader(SpeedLabel(index));
        FigureCell(kCallers, summary.CallerSpeedCounts[index]);
        RowEnd();
    }
    // The total is given as is and is not the sum of the rows shown.
    Markup("</tbody>\n<tfoot><tr><th>TOTAL BBS Callers");
    FigureCell(kCallers, summary.TotalCallers);
    Markup("</tfoot>\n");
    TableEnd();
    Markup("</div><div class=\"figures\">\n<h3 id=\"totals-h\">Transfers, time and costs</h3>\n");
    // The empty head gives this table no thead. The "figures" class left-aligns its labels in the
    // body font.
    TableBegin("totals", "");
    // The parameter is auto because these rows pass figures of different types, such as byte
    // counts and hours, to FigureCell's template.
    auto figure_row = [&](std::string_view label, const NumberTemplate& pattern, auto value) {
        RowHeader(label);
        FigureCell(pattern, value);
        RowEnd();
    };
    figure_row("Message Bytes Transferred", kBytes, summary.MessageBytes);
    figure_row("File Bytes Transferred", kBytes, summary.FileBytes);
    figure_row("TOTAL Bytes Transferred", kBytes, summary.TotalBytes);
    figure_row("Message Connect Time (Hours)", kHours, summary.MessageHours);
    figure_row("File Transfer Connect Time (Hours)", kHours, summary.FileHours);
    figure_row("TOTAL Connect Time (Hours)", kHours, summary.TotalHours);
    figure_row("Rejected BBS Calls", kCallers, summary.RejectedCallers);
    figure_row("TOTAL Network Session Costs", kCost, summary.TotalSessionCost);
    figure_row("Unsuccessful Connect Attempts", kAttempts, summary.UnsuccessfulAttempts);
    Markup("</tbody>\n");
    TableEnd();
    Markup("</div></div>\n</section>\n");
    // The activity section and then the charts section follow Part V. The charts come last because
    // they need every row's data.
    ActivitySection();
    Charts(summary);
    Markup("</main>\n<footer><p>Written by ZEBU Version ");
    Text(kVersionText);
    Markup(" from the same records as the report.</p></footer>\n</body>\n</html>\n");
    out_.WriteAll();
}

// The seven counts go in the column order of kActivityHead, each with grouped digits.
void HtmlPage::ActivityRow(std::string_view label, const ActivityCounts& counts) {
    RowHeader(label);
    for (int64_t value : {counts.Sessions, counts.CallsOut, counts.CallsIn, counts.MessageBytesOut,
                          counts.MessageBytesIn, counts.FileBytesOut, counts.FileBytesIn}) {
        GroupedCell(value);
    }
    RowEnd();
}

void HtmlPage::ActivitySection() {
    // A default-constructed ActivityCounts serves as the all-zero value. The extra rows are
    // written only when their counts differ from it.
    const ActivityCounts none;
    SectionBegin("activity", "Activity per day and per hour");
    Markup("<h3 id=\"days-h\">Per day</h3>\n");
    TableBegin("days", kActivityHead);
    // Every day in the table is listed, while the chart of days draws at most kChartedDays of
    // them.
    for (const DayActivity& day : activity_.Days) ActivityRow(IsoText(day.Date), day.Counts);
    if (activity_.Undated != none) ActivityRow("No date", activity_.Undated);
    if (activity_.OtherDays != none) ActivityRow("Other dates", activity_.OtherDays);
    Markup("</tbody>\n");
    TableEnd();
    Markup("<h3 id=\"hours-h\">Per hour of the day</h3>\n");
    TableBegin("hours", kActivityHead);
    // Every hour is listed, even one with no activity, so the table always has kHoursPerDay rows
    // plus an optional "No time" row.
    for (int hour = 0; hour < kHoursPerDay; ++hour) {
        ActivityRow(HourLabel(hour), activity_.Hours[static_cast<size_t>(hour)]);
    }
    if (activity_.NoHour != none) ActivityRow("No time", activity_.NoHour);
    Markup("</tbody>\n");
    TableEnd();
    Markup("</section>\n");
}

void HtmlPage::Charts(const SummaryFacts& summary) {
    SectionBegin("charts", "Charts");
    Markup("<div class=\"charts\">\n");
    AppendBarChart(
        Page(),
        {"Message bytes per node (top 15)", {"Outgoing", "Incoming"}, TopNodeRows(message_bytes_)});
    AppendBarChart(Page(),
                   {"Telephone calls per node (top 15)", {"Out", "In"}, TopNodeRows(calls_)});
    AppendBarChart(
        Page(),
        {"File bytes per node (top 15)", {"Outgoing", "Incoming"}, TopNodeRows(file_bytes_)});

    std::vector<ChartRow> days;
    // With 100 days, first is 38, and days 38 to 99 are drawn, which makes 62. With 50 days, first
    // is 0 and all of them are drawn.
    size_t first = activity_.Days.size() > kChartedDays ? activity_.Days.size() - kChartedDays : 0;
    for (size_t i = first; i < activity_.Days.size(); ++i) {
        const DayActivity& day = activity_.Days[i];
        days.push_back({IsoText(day.Date), {day.Counts.CallsOut, day.Counts.CallsIn}});
    }
    // The 62 in this title is written out, and it must stay equal to kChartedDays.
    AppendBarChart(Page(), {first > 0 ? "Telephone calls per day (the last 62 days)"
                                      : "Telephone calls per day",
                            {"Out", "In"},
                            days,
                            /*Stacked=*/true});
    std::vector<ChartRow> hours;
    for (int hour = 0; hour < kHoursPerDay; ++hour) {
        const ActivityCounts& counts = activity_.Hours[static_cast<size_t>(hour)];
        hours.push_back({HourLabel(hour), {counts.CallsOut, counts.CallsIn}});
    }
    AppendBarChart(Page(), {"Telephone calls per hour of the day",
                            {"Out", "In"},
                            hours,
                            /*Stacked=*/true});
    // A single series, "Callers", is drawn, and the second value of each row is filled with 0.
    std::vector<ChartRow> speeds;
    for (size_t index : SpeedsFromTheTop()) {
        speeds.push_back({SpeedLabel(index), {summary.CallerSpeedCounts[index], 0}});
    }
    AppendBarChart(Page(), {"BBS callers by connect speed", {"Callers"}, speeds});
    Markup("</div>\n</section>\n");
}

}  // namespace zebu
