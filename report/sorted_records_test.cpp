// The records of a sorted copy read on a thread of their own are those read one by one, across
// many batches; a record that cannot be read fails after the records before it.
#include "report/sorted_records.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "report/report_test_support.h"
#include "scan/work_files.h"
#include "text/failure.h"

namespace zebu {
namespace {

using report_test::ScratchDirectory;

// The records of the file as text, "failure N" last when reading one failed.
std::vector<std::string> RecordsOf(const std::string& path, bool read_ahead) {
    std::vector<std::string> records;
    auto add = [&](const TransferRecord& r) {
        records.push_back(r.NodeId + r.FileNameField + " " + std::to_string(r.Tally.FileBytesOut) +
                          " " + std::to_string(r.Tally.FileBytesIn) + " " +
                          std::to_string(r.Tally.FileRate));
    };
    TextReader in(path);
    try {
        if (read_ahead) {
            SortedRecords<TransferRecord> ahead(
                in, [](TextReader& from, TransferRecord& r) { ReadTransferRecord(from, r); });
            while (const TransferRecord* record = ahead.Next()) add(*record);
        } else {
            TransferRecord record;
            while (!in.AtEndOfFile()) {
                ReadTransferRecord(in, record);
                add(record);
            }
        }
    } catch (const Failure& failure) {
        records.push_back("failure " + std::to_string(failure.Number()));
    }
    return records;
}

TEST(SortedRecords, AreTheRecordsReadOneByOneAndFailWhereTheyDo) {
    ScratchDirectory dir;
    std::string records;
    for (int i = 0; i < 2500; ++i) {
        records += "2:" + std::to_string(i % 700) + "/1       ,FILE" + std::to_string(i) +
                   ".ZIP, " + std::to_string(i * 37) + " , 0 , " + std::to_string(i % 3000) +
                   " \r\n";
    }
    struct Case {
        const char* name;
        std::string text;
        size_t expected_records;
    };
    const Case cases[] = {
        {"none", "", 0},
        {"many batches", records, 2500},
        {"ended by a Ctrl-Z", records + "\x1A" + records, 2500},
        {"a number out of range after them", records + "1:1/1,A.ZIP,99999999999999999999,0,0\r\n",
         2501},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream("copy.txt", std::ios::binary) << c.text;
        const std::vector<std::string> expected = RecordsOf("copy.txt", false);
        ASSERT_EQ(expected.size(), c.expected_records);
        EXPECT_EQ(RecordsOf("copy.txt", true), expected);
    }
}

}  // namespace
}  // namespace zebu
