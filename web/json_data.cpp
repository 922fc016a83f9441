/*
 * Writes every figure of the report as one JSON document, appending to a GrowingFile's text as
 * each fact arrives. Title opens the outer object and Summary closes it and writes out all that
 * remains, so the facts must come in ReportFactSink order: Title first, Summary last, and each
 * part's rows between its Begin and End. depth_ and first_ are the shared nesting state: Begin
 * pushes a level marked empty, Key and Element put a comma before all but the first entry and a
 * line break at depths up to 3, and End pops. Rows are built in reserved room and offered for
 * writing after each one.
 */
#include "web/json_data.h"

#include "report/part_one.h"
#include "report/part_two.h"
#include "scan/cost_lines.h"
#include "web/glyph_text.h"

namespace zebu {

namespace {

// Rows and the members of the outer objects start lines of their own, so that the data reads
// well in a pager and line tools see one row a line; a row's own members stay on its line.
constexpr int kDeepestLineBreak = 3;

// The room of a row built in place (RowInPlace) besides its texts: its brackets and the comma
// before its text where the layout broke, with room to spare, and a comma and a number for each
// cell.
constexpr size_t kRowMarkupRoom = 8;
// One byte for the comma before a cell and kJsonNumberRoom for its number; each row builder
// multiplies it by its count of number cells.
constexpr size_t kCellRoom = 1 + kJsonNumberRoom;

}  // namespace

// The name is written as it stands, without escaping; each name this file passes is lowercase
// letters and underscores, or the decimal digits of a speed.
void JsonData::Key(std::string_view name) {
    Element();
    Text() += '"';
    Text() += name;
    Text() += "\":";
}

// Depth 1 is the outer object, 2 a part or table object, and 3 its rows or days array. So each row
// starts its own line, while a day's members, at depth 4, stay on the day's line.
void JsonData::Element() {
    if (!first_[depth_]) Text() += ',';
    first_[depth_] = false;
    if (depth_ <= kDeepestLineBreak) Text() += '\n';
}

// The comma and break before the opened container come from the Key or Element called first; the
// new level starts empty, so its first entry gets no comma.
void JsonData::Begin(char bracket) {
    Text() += bracket;
    first_[++depth_] = true;
}

void JsonData::End(char bracket) {
    --depth_;
    Text() += bracket;
}

void JsonData::Member(std::string_view name, int64_t value) {
    Key(name);
    AppendJsonNumber(Text(), value);
}

void JsonData::Member(std::string_view name, float value) {
    Key(name);
    AppendJsonNumber(Text(), value);
}

// The text is read as CP437 and written as a JSON string; the tests expect byte 0x81 in the system
// name to read back as "ü".
void JsonData::TextMember(std::string_view name, std::string_view cp437) {
    Key(name);
    AppendJsonString(Text(), cp437);
}

void JsonData::NullMember(std::string_view name) {
    Key(name);
    Text() += "null";
}

// An absent date is written as null, not left out, so the member is always there; a set date is
// ISO text such as "1991-07-04".
void JsonData::DateMember(std::string_view name, const std::optional<CivilDate>& date) {
    if (date) {
        TextMember(name, IsoText(*date));
    } else {
        NullMember(name);
    }
}

// A row that fit writes no "text" member, so readers must test whether it is present.
void JsonData::ReportTextMember(const RowText& row) {
    if (row.Overflowed) TextMember("text", row.Text);
}

void JsonData::Counts(const ActivityCounts& counts) {
    Member("sessions", counts.Sessions);
    Member("calls_out", counts.CallsOut);
    Member("calls_in", counts.CallsIn);
    Member("message_bytes_out", counts.MessageBytesOut);
    Member("message_bytes_in", counts.MessageBytesIn);
    Member("file_bytes_out", counts.FileBytesOut);
    Member("file_bytes_in", counts.FileBytesIn);
}

// Opens the outer object, which stays open until Summary. system_name is null unless the name line
// holds a name.
void JsonData::Title(const TitleFacts& title) {
    Begin('{');
    TextMember("format", "zebu-report");
    Member("format_version", int64_t{kJsonFormatVersion});
    TextMember("program", "ZEBU");
    TextMember("version", title.Version);
    Key("logs");
    Begin('[');
    for (const std::string& log : title.Logs) {
        Element();
        AppendJsonString(Text(), log);
    }
    End(']');
    TextMember("log_title", title.LogTitle);
    if (title.NameLine == SystemNameLine::Name) {
        TextMember("system_name", title.SystemName);
    } else {
        NullMember("system_name");
    }
    Key("period");
    Begin('{');
    TextMember("text", title.PeriodText);
    TextMember("start", title.PeriodStart);
    TextMember("end", title.PeriodEnd);
    DateMember("first_day", title.FirstDay);
    DateMember("last_day", title.LastDay);
    DateMember("from", title.From);
    DateMember("to", title.To);
    End('}');
}

// Days are written as the scan lists them, but all kHoursPerDay hours are written, each with its
// number, even where every count is zero.
void JsonData::Activity(const ActivityTables& activity) {
    Key("activity_per_day");
    Begin('{');
    Key("days");
    Begin('[');
    for (const DayActivity& day : activity.Days) {
        Element();
        Begin('{');
        TextMember("date", IsoText(day.Date));
        Counts(day.Counts);
        End('}');
    }
    End(']');
    Key("undated");
    Begin('{');
    Counts(activity.Undated);
    End('}');
    Key("other_days");
    Begin('{');
    Counts(activity.OtherDays);
    End('}');
    End('}');

    Key("activity_per_hour");
    Begin('{');
    Key("hours");
    Begin('[');
    for (int hour = 0; hour < kHoursPerDay; ++hour) {
        Element();
        Begin('{');
        Member("hour", int64_t{hour});
        Counts(activity.Hours[static_cast<size_t>(hour)]);
        End('}');
    }
    End(']');
    Key("no_hour");
    Begin('{');
    Counts(activity.NoHour);
    End('}');
    End('}');
}

// Used by Parts III and IV, which have no totals member. It closes the rows array and the part
// object that their Begin left open.
void JsonData::PartEnd() {
    End(']');
    End('}');
}

void JsonData::ByteTotals(int64_t bytes_out, int64_t bytes_in, int64_t seconds, int64_t cps,
                          float minutes) {
    Member("bytes_out", bytes_out);
    Member("bytes_in", bytes_in);
    Member("seconds", seconds);
    Member("cps", cps);
    Member("minutes", minutes);
}

// Leaves the part object and its rows array open for the rows and the matching PartEnd. The column
// names fix the order in which each row builder must write its cells.
void JsonData::PartBegin(std::string_view part, std::initializer_list<std::string_view> columns) {
    Key(part);
    Begin('{');
    Key("columns");
    Begin('[');
    for (std::string_view column : columns) {
        Element();
        AppendJsonString(Text(), column);
    }
    End(']');
    Key("rows");
    Begin('[');
}

// Element must already have put the comma and break before the row. The first cell, a string,
// needs no comma; each later cell writes its own.
void JsonData::RowInPlaceBegin(RowInPlace& cells, std::string_view first) {
    cells.Char('[');
    cells.JsonString(first);
}

void JsonData::RowInPlaceEnd(RowInPlace& cells, bool layout_broke,
                             std::string_view report_text) {
    if (layout_broke) {
        cells.Char(',');
        cells.JsonString(report_text);
    }
    cells.Char(']');
    cells.Done();
    out_.WriteIfLarge();
}

// has_records is ignored. A part without records still gets its columns and an empty rows array,
// and then null totals from PartOneEnd.
void JsonData::PartOneBegin(bool) {
    PartBegin("part_one", {"node", "calls_out", "connects", "calls_in", "bytes_out", "bytes_in",
                           "seconds_out", "seconds_in", "bytes", "seconds", "cps", "minutes"});
}

// The room counts the node, the text (empty unless the row overflowed) and 11 number cells: the
// ten integers of the loop plus the minutes. The cells follow PartOneBegin's column order, so a
// new column changes both that list and this count.
void JsonData::NodeRow(const NodeRowFacts& row) {
    const std::string_view node = TrimRight(row.Node);
    const std::string_view text = row.Row.Overflowed ? row.Row.Text : std::string_view{};
    Element();
    RowInPlace cells(Text(), kRowMarkupRoom + JsonStringRoom(node.size()) +
                                 JsonStringRoom(text.size()) + 11 * kCellRoom);
    RowInPlaceBegin(cells, node);
    const SessionTally& g = row.Group;
    for (int64_t value : {g.CallsOut, g.Connects, g.CallsIn, g.MessageBytesOut, g.MessageBytesIn,
                          g.TransferSecondsOut, g.TransferSecondsIn, row.Figures.Bytes,
                          row.Figures.Seconds, row.Figures.Cps}) {
        cells.Char(',');
        cells.JsonNumber(value);
    }
    cells.Char(',');
    cells.JsonNumber(row.Figures.Minutes);
    RowInPlaceEnd(cells, row.Row.Overflowed, text);
}

// The lambda reads totals only when PartEnd calls it, and PartEnd calls it only for a non-null
// totals row.
void JsonData::PartOneEnd(const PartOneTotalsFacts* totals) {
    PartEnd(totals != nullptr ? &totals->Row : nullptr, [&] {
        const PartOneTotals& t = totals->Totals;
        Member("calls_out", t.CallsOut);
        Member("connects", t.Connects);
        Member("calls_in", t.CallsIn);
        ByteTotals(t.BytesOut, t.BytesIn, t.Seconds, t.AverageCps, t.Minutes);
    });
}

void JsonData::PartTwoBegin(bool) {
    PartBegin("part_two", {"node", "file", "bytes_out", "bytes_in", "cps", "minutes"});
}

// The four number cells are the three tally integers and the minutes. Node and file are trimmed of
// trailing blanks, so "2:250/1        " becomes "2:250/1". The cps column takes the record's
// FileRate.
void JsonData::TransferRow(const TransferRowFacts& row) {
    const std::string_view node = TrimRight(row.Record.NodeId);
    const std::string_view file = TrimRight(row.Record.FileNameField);
    const std::string_view text = row.Row.Overflowed ? row.Row.Text : std::string_view{};
    Element();
    RowInPlace cells(Text(), kRowMarkupRoom + JsonStringRoom(node.size()) +
                                 JsonStringRoom(file.size()) + JsonStringRoom(text.size()) +
                                 4 * kCellRoom);
    RowInPlaceBegin(cells, node);
    cells.Char(',');
    cells.JsonString(file);
    for (int64_t value : {row.Record.Tally.FileBytesOut, row.Record.Tally.FileBytesIn,
                          row.Record.Tally.FileRate}) {
        cells.Char(',');
        cells.JsonNumber(value);
    }
    cells.Char(',');
    cells.JsonNumber(row.Figures.Minutes);
    RowInPlaceEnd(cells, row.Row.Overflowed, text);
}

void JsonData::PartTwoEnd(const PartTwoTotalsFacts* totals) {
    PartEnd(totals != nullptr ? &totals->Row : nullptr, [&] {
        const PartTwoTotals& t = totals->Totals;
        Member("transfers", t.Records);
        ByteTotals(t.BytesOut, t.BytesIn, t.Seconds, t.AverageCps, t.Minutes);
    });
}

void JsonData::PartThreeBegin(bool) {
    PartBegin("part_three", {"node", "date", "time", "hours", "minutes", "seconds", "cost"});
}

// A cost row has seven cells. Where its layout broke, its report lines are joined with newlines
// into one eighth element, so the lines "a" and "b" give the string a, newline, b.
void JsonData::CostRow(const CostRowFacts& row) {
    if (row.Values == nullptr) return;  // a run that writes the data keeps every row's values
    const CostValues& v = *row.Values;
    // A row whose layout broke has the report's lines as one text more.
    std::string lines;
    if (row.Overflowed()) {
        for (const std::string& line : row.Lines) lines += (lines.empty() ? "" : "\n") + line;
    }
    const std::string_view node = TrimRight(v.Node);
    Element();
    RowInPlace cells(Text(), kRowMarkupRoom + JsonStringRoom(node.size()) +
                                 JsonStringRoom(v.Date.size()) + JsonStringRoom(v.Time.size()) +
                                 JsonStringRoom(lines.size()) + 4 * kCellRoom);
    RowInPlaceBegin(cells, node);
    for (std::string_view text : {std::string_view(v.Date), std::string_view(v.Time)}) {
        cells.Char(',');
        cells.JsonString(text);
    }
    for (int64_t value : {v.Hours, v.Minutes, v.Seconds}) {
        cells.Char(',');
        cells.JsonNumber(value);
    }
    cells.Char(',');
    cells.JsonNumber(v.Cost);
    RowInPlaceEnd(cells, row.Overflowed(), lines);
}

void JsonData::PartThreeEnd() {
    PartEnd();
}

void JsonData::PartFourBegin(bool) {
    Key("part_four");
    Begin('{');
    Key("nodes");
    Begin('[');
}

void JsonData::UndialableNode(std::string_view node) {
    Element();
    AppendJsonString(Text(), TrimRight(node));
    out_.WriteIfLarge();
}

void JsonData::PartFourEnd() {
    PartEnd();
}

// callers_by_speed has one member per entry of kCallerSpeeds, named by its digits, plus "other"
// from the count after them. In the tests, index 12 is "28800" and index 13, the last, is "other".
// The closing brackets, the final newline and WriteAll end the document, so no fact may follow.
void JsonData::Summary(const SummaryFacts& summary, const SummaryText& text) {
    Key("summary");
    Begin('{');
    Key("callers_by_speed");
    Begin('{');
    for (size_t i = 0; i < std::size(kCallerSpeeds); ++i) {
        Member(std::to_string(kCallerSpeeds[i]), summary.CallerSpeedCounts[i]);
    }
    Member("other", summary.CallerSpeedCounts.back());
    End('}');
    Member("total_callers", summary.TotalCallers);
    Member("rejected_calls", summary.RejectedCallers);
    Member("message_bytes", summary.MessageBytes);
    Member("file_bytes", summary.FileBytes);
    Member("total_bytes", summary.TotalBytes);
    Member("message_hours", summary.MessageHours);
    Member("file_hours", summary.FileHours);
    Member("total_hours", summary.TotalHours);
    Member("total_session_costs", summary.TotalSessionCost);
    Member("unsuccessful_connect_attempts", summary.UnsuccessfulAttempts);
    if (text.Overflowed) {
        Key("text");
        Begin('[');
        for (const std::string& line : text.Lines) {
            Element();
            AppendJsonString(Text(), line);
        }
        End(']');
    }
    End('}');
    End('}');
    Text() += '\n';
    out_.WriteAll();
}

}  // namespace zebu
