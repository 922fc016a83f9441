// The records of a sorted copy read on a thread of their own, and laid out on another after that,
// are those read one by one, across many batches; a record that cannot be read fails after the
// records before it.
#include "report/sorted_records.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "report/report_test_support.h"
#include "scan/work_files.h"
#include "text/exit_cleanup.h"
#include "text/failure.h"
#include "text/test_support.h"

namespace zebu {
namespace {

using report_test::ScratchDirectory;

enum class Reading { OneByOne, Ahead, AheadAndLaidOut };

std::string RecordText(const TransferRecord& r) {
    return r.NodeId + r.FileNameField + " " + std::to_string(r.Tally.FileBytesOut) + " " +
           std::to_string(r.Tally.FileBytesIn) + " " + std::to_string(r.Tally.FileRate);
}

std::string RecordLines(int count) {
    std::string records;
    for (int i = 0; i < count; ++i) {
        records += "2:" + std::to_string(i % 700) + "/1       ,FILE" + std::to_string(i) +
                   ".ZIP, " + std::to_string(i * 37) + " , 0 , " + std::to_string(i % 3000) +
                   " \r\n";
    }
    return records;
}

// The records of the file as text, "failure N" last when reading one failed.
std::vector<std::string> RecordsOf(const std::string& path, Reading reading) {
    std::vector<std::string> records;
    auto add = [&](const TransferRecord& r) { records.push_back(RecordText(r)); };
    auto read = [](TextReader& from, TransferRecord& r) { ReadTransferRecord(from, r); };
    TextReader in(path);
    try {
        if (reading == Reading::Ahead) {
            SortedRecords<TransferRecord> ahead(in, read);
            while (const TransferRecord* record = ahead.Next()) add(*record);
        } else if (reading == Reading::AheadAndLaidOut) {
            LaidOutRecords<TransferRecord, std::string> laid_out(
                in, read, [](const TransferRecord& r, std::string& row) { row = RecordText(r); });
            while (const std::string* row = laid_out.Next()) records.push_back(*row);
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
    const std::string records = RecordLines(2500);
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
        const std::vector<std::string> expected = RecordsOf("copy.txt", Reading::OneByOne);
        ASSERT_EQ(expected.size(), c.expected_records);
        EXPECT_EQ(RecordsOf("copy.txt", Reading::Ahead), expected);
        EXPECT_EQ(RecordsOf("copy.txt", Reading::AheadAndLaidOut), expected);
    }
}

// A terminating signal is noticed by the reading thread at its next read, or by a thread waiting
// for another; the part's thread gets the stop as the failure it then throws, and every thread
// ends.
TEST(SortedRecords, AStopSignalEndsTheReadingAndTheLayingOut) {
    ScratchDirectory dir;
    std::ofstream("copy.txt", std::ios::binary) << RecordLines(200000);
    const int ended = EndOfChild([] {
        InstallSignalHandling();
        int status = 3;  // the reading went to the end
        {
            TextReader in("copy.txt");
            LaidOutRecords<TransferRecord, std::string> laid_out(
                in, [](TextReader& from, TransferRecord& r) { ReadTransferRecord(from, r); },
                [](const TransferRecord& r, std::string& row) { row = RecordText(r); });
            laid_out.Next();
            ::raise(SIGTERM);
            try {
                while (laid_out.Next() != nullptr) {
                }
            } catch (const Failure& failure) {
                status = failure.StopSignal() == SIGTERM ? 0 : 2;
            }
        }
        ::_exit(status);
    });
    EXPECT_EQ(ended, 0);
}

}  // namespace
}  // namespace zebu
