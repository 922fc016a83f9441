// The data for scripts as a strict JSON reader reads it: every part's rows with their figures,
// the report's text where a row's layout broke, the activity tables, texts as UTF-8.
#include "web/json_data.h"

#include <gtest/gtest.h>

#include "console/cp437.h"
#include "report/report_harness.h"
#include "web/json_test_support.h"

namespace zebu {
namespace {

using json_test::Value;
using report_test::ReadBytes;
using report_test::ReportHarness;
using report_test::ScratchDirectory;
using report_test::SplitCrLf;

// The harness's report run with the data written beside the report.
Value RunWithData(ReportHarness& h) {
    {
        // The writer is closed in its own block before the file is read back. The strict reader
        // throws on any malformed byte, which fails the test.
        TextWriter file("data.json");
        JsonData data(file);
        h.Run(kReportFile, {&data});
        file.Close();
    }
    return json_test::Parse(ReadBytes("data.json"));
}

TEST(JsonData, EveryPartWithItsFigures) {
    ScratchDirectory dir;
    ReportHarness h;
    // A CP437 byte and double quotes in the stored name, expected back as UTF-8 "ü" and as plain
    // quotes once the JSON escapes are read.
    h.system_name_field = report_test::SystemNameField(
        "Zebra \x81"
        "ber \"BBS\"");
    h.settings.LogNames = {"FD1.LOG", "FD2.LOG"};
    h.settings.PeriodFrom = CivilDate{1991, 7, 4};
    // The second row's 12345 minutes overflow its template, so that row is expected with eight
    // elements and "%12345" in its text.
    const std::vector<std::string> cost_rows = h.CostRowsWithValues(
        {{"2:250/1        ", "06 Jul 91", "14:02:11", 0, 2, 30, 0.25f, true},
         {"1:105/7        ", "06 Jul 91", "18:40:03", 0, 12345, 5, 1.25f, false}});
    // 10000 calls out overflow the "####" cell, so that row carries its report text. Part II's
    // file name must arrive as plain string text.
    h.WriteWorkFiles({"2:250/1        , 1 , 1 , 0 , 61440 , 30720 , 60 , 30 ",
                      "1:105/7        , 10000 , 1 , 1 , 2048 , 10240 , 4 , 12 "},
                     {"2:250/1        ,<script>aler, 0 , 184320 , 1536 "},
                     {"5:5/5          ", "5:5/5          ", "3:633/260      "}, cost_rows);
    // Two callers at index 12 and one at index 13 give "28800": 2, "other": 1 and total_callers 3.
    h.scan.CallerSpeedCounts[12] = 2;
    h.scan.CallerSpeedCounts[13] = 1;
    // FirstDay and PeriodFrom are set but LastDay and the end are not, so first_day and from are
    // dates while last_day and to are null.
    h.scan.Activity.FirstDay = CivilDate{1991, 7, 4};
    const Value data = RunWithData(h);

    EXPECT_EQ(data["format_version"].AsInteger(), kJsonFormatVersion);
    EXPECT_EQ(data["logs"][1].text, "FD2.LOG");
    EXPECT_EQ(data["log_title"].text, "FD1.LOG +1");
    EXPECT_EQ(data["system_name"].text, "Zebra \u00FCber \"BBS\"");
    EXPECT_EQ(data["period"]["text"].text,
              "From Thu 04 Jul 91 00:02:11  to  Sat 06 Jul 91 23:58:40");
    EXPECT_EQ(data["period"]["first_day"].text, "1991-07-04");
    EXPECT_EQ(data["period"]["last_day"].kind, Value::Null);
    EXPECT_EQ(data["period"]["from"].text, "1991-07-04");
    EXPECT_EQ(data["period"]["to"].kind, Value::Null);

    // Part I in node order, its rows in the order of its columns; the row whose calls out
    // overflow "####" has the report's text as one element more.
    const Value& part_one = data["part_one"];
    const std::vector<std::string> columns = {"node",      "calls_out", "connects",    "calls_in",
                                              "bytes_out", "bytes_in",  "seconds_out", "seconds_in",
                                              "bytes",     "seconds",   "cps",         "minutes"};
    ASSERT_EQ(part_one["columns"].items.size(), columns.size());
    for (size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(part_one["columns"][i].text, columns[i]);
    ASSERT_EQ(part_one["rows"].items.size(), 2u);
    const Value& wide = part_one["rows"][0];
    ASSERT_EQ(wide.items.size(), 13u);
    EXPECT_EQ(wide[0].text, "1:105/7");
    EXPECT_EQ(wide[1].AsInteger(), 10000);
    EXPECT_EQ(wide[12].text, Cp437ToUtf8(SplitCrLf(ReadBytes(kReportFile))[11]));
    const Value& plain = part_one["rows"][1];
    ASSERT_EQ(plain.items.size(), 12u);
    // 61440 + 30720 = 92160 bytes over 60 + 30 = 90 seconds give 92160 / 90 = 1024 cps and 90 / 60
    // = 1.5 minutes.
    EXPECT_EQ(plain[8].AsInteger(), 92160);
    EXPECT_EQ(plain[10].AsInteger(), 1024);
    EXPECT_EQ(static_cast<float>(plain[11].AsNumber()), 1.5f);
    // 10000 + 1 calls out from the two rows.
    EXPECT_EQ(part_one["totals"]["calls_out"].AsInteger(), 10001);
    EXPECT_TRUE(part_one["totals"].Has("text"));

    const Value& transfer = data["part_two"]["rows"][0];
    ASSERT_EQ(transfer.items.size(), 6u);
    EXPECT_EQ(transfer[1].text, "<script>aler");
    // This is the quotient the report uses; here 184320 / 1536 = 120 seconds, or 2.0 minutes.
    EXPECT_EQ(static_cast<float>(transfer[5].AsNumber()), SingleQuotient(184320, 1536, 60));
    EXPECT_EQ(data["part_two"]["totals"]["transfers"].AsInteger(), 1);

    const Value& costs = data["part_three"]["rows"];
    ASSERT_EQ(costs.items.size(), 2u);
    ASSERT_EQ(costs[0].items.size(), 7u);
    EXPECT_EQ(costs[0][0].text, "2:250/1");
    EXPECT_EQ(costs[0][1].text, "06 Jul 91");
    EXPECT_EQ(static_cast<float>(costs[0][6].AsNumber()), 0.25f);
    ASSERT_EQ(costs[1].items.size(), 8u);
    EXPECT_EQ(costs[1][4].AsInteger(), 12345);
    EXPECT_NE(costs[1][7].text.find("%12345"), std::string::npos);

    // Three nodes are given but two are expected, with 3:633/260 first, as the report lists them.
    const Value& undialable = data["part_four"]["nodes"];
    ASSERT_EQ(undialable.items.size(), 2u);
    EXPECT_EQ(undialable[0].text, "3:633/260");

    const Value& summary = data["summary"];
    EXPECT_EQ(summary["callers_by_speed"]["28800"].AsInteger(), 2);
    EXPECT_EQ(summary["callers_by_speed"]["other"].AsInteger(), 1);
    EXPECT_EQ(summary["total_callers"].AsInteger(), 3);
    EXPECT_EQ(summary["message_bytes"].AsInteger(), 61440 + 30720 + 2048 + 10240);
    EXPECT_EQ(summary["unsuccessful_connect_attempts"].AsInteger(), 10001 + 1 - 2);
    // No summary figure overflowed, so there is no "text" member.
    EXPECT_FALSE(summary.Has("text"));
}

TEST(JsonData, PartsWithoutRecordsAndTheActivityTables) {
    ScratchDirectory dir;
    ReportHarness h;
    h.WriteWorkFiles({}, {}, {}, {});
    h.scan.Activity.Days = {{CivilDate{1991, 7, 4}, {2, 1, 1, 100, 200, 0, 0}},
                            {CivilDate{1991, 7, 5}, {1, 1, 0, 0, 0, 300, 0}}};
    h.scan.Activity.Undated.FileBytesIn = 7;
    h.scan.Activity.Hours[23].Sessions = 3;
    h.scan.Activity.NoHour.FileBytesIn = 7;
    // This pushes the summary over, so its report text must appear; index 0 is the 1200 speed.
    h.scan.CallerSpeedCounts[0] = 32768;  // too wide for "####"
    const Value data = RunWithData(h);

    for (const char* part : {"part_one", "part_two"}) {
        EXPECT_TRUE(data[part]["rows"].items.empty()) << part;
        EXPECT_EQ(data[part]["totals"].kind, Value::Null) << part;
    }
    EXPECT_TRUE(data["part_three"]["rows"].items.empty());
    EXPECT_TRUE(data["part_four"]["nodes"].items.empty());
    EXPECT_EQ(data["system_name"].kind, Value::Null);

    const Value& days = data["activity_per_day"]["days"];
    ASSERT_EQ(days.items.size(), 2u);
    EXPECT_EQ(days[1]["date"].text, "1991-07-05");
    EXPECT_EQ(days[1]["file_bytes_out"].AsInteger(), 300);
    EXPECT_EQ(days[0]["message_bytes_in"].AsInteger(), 200);
    EXPECT_EQ(data["activity_per_day"]["undated"]["file_bytes_in"].AsInteger(), 7);
    EXPECT_EQ(data["activity_per_day"]["other_days"]["sessions"].AsInteger(), 0);
    const Value& hours = data["activity_per_hour"]["hours"];
    // All 24 hours are present even though only hour 23 was set.
    ASSERT_EQ(hours.items.size(), 24u);
    EXPECT_EQ(hours[23]["hour"].AsInteger(), 23);
    EXPECT_EQ(hours[23]["sessions"].AsInteger(), 3);
    EXPECT_EQ(data["activity_per_hour"]["no_hour"]["file_bytes_in"].AsInteger(), 7);

    // The summary's text, as the report holds it, where a figure overflowed.
    const Value& text = data["summary"]["text"];
    ASSERT_EQ(text.items.size(), 21u);
    EXPECT_EQ(text[12].text.rfind(Cp437ToUtf8("\xB3") + "                 1200   = %32768", 0), 0u);
}

}  // namespace
}  // namespace zebu
