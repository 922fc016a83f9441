/*
 * Checks the work files byte for byte and by reading them back. It covers each record layout,
 * free-format numbers to the int64 limits, the incoming-call rule, and exclusion and suppression
 * matching. It also covers what a left-out record resets, how stored fields are cut, padded and
 * cleaned, and that the record readers agree with reading item after item, also across the read
 * buffer and on a line cut short. Every test builds its own Fixture, so no files or state carry
 * over.
 */
#include "scan/work_files.h"

#include <gtest/gtest.h>

#include <limits>

#include "scan/scan_test_support.h"
#include "text/failure.h"
#include "text/format.h"

namespace zebu {
namespace {

using testing::NodeField;
using testing::ReadFileBytes;
using testing::TempDir;

// Each test gets a fresh directory, default settings, a state reset to the Unknown node and file
// name, and the four work files created in that directory.
struct Fixture {
    TempDir dir;
    RunSettings settings;
    ScannerState state;
    WorkFiles files;

    Fixture() {
        ResetSession(state);
        ResetFileTally(state);
        files.CreateAll(dir.Path());
    }
    // Closes every work file, then returns the bytes of the one named.
    std::string Close(const char* name) {
        files.CloseAll();
        return ReadFileBytes(dir.File(name));
    }
    // Puts the fragment at the current count, then raises the count.
    void Exclude(const char* fragment) {
        settings.ExclusionList[static_cast<size_t>(settings.ExclusionCount++)] = fragment;
    }
    void Suppress(const char* fragment) {
        settings.SuppressList[static_cast<size_t>(settings.SuppressCount++)] = fragment;
    }
};

TEST(WorkFilesTest, RecordLayouts) {
    Fixture f;
    StoreNodeId(f.state, "9:999/1");
    // The values go in as CallsOut, Connects, CallsIn, bytes out and in, then seconds out and in.
    // CallsOut is 1, so the incoming-call rule leaves CallsIn at 0.
    f.state.Session = {1, 1, 0, 61440, 30720, 60, 30};
    WriteSessionRecord(f.state, f.settings, f.files);
    StoreFileName(f.state, "NODEDIFF.A21");
    // The order is bytes out, bytes in, rate, as the later check of FileBytesIn = 12000 shows.
    f.state.File = {0, 12000, 1200};
    WriteTransferRecord(f.state, f.settings, f.files);
    WriteUndialableRecord(f.state, f.settings, f.files);
    WriteEndSentinel(f.files);
    f.files.CloseAll();
    // Each number appears as ", n " after a node padded to 15. The transfer line has no blank
    // between its comma and the file name, and the undialable line is the bare padded node.
    EXPECT_EQ(ReadFileBytes(f.dir.File(kSessionWorkFile)),
              "9:999/1        , 1 , 1 , 0 , 61440 , 30720 , 60 , 30 \r\n" +
                  std::string(15, '\xFE') + ", 0 , 0 , 0 , 0 , 0 , 0 , 0 \r\n");
    EXPECT_EQ(ReadFileBytes(f.dir.File(kTransferWorkFile)),
              "9:999/1        ,NODEDIFF.A21, 0 , 12000 , 1200 \r\n");
    EXPECT_EQ(ReadFileBytes(f.dir.File(kUndialableWorkFile)), "9:999/1        \r\n");
    EXPECT_TRUE(f.state.SessionRecordsWritten);
    EXPECT_TRUE(f.state.TransferRecordsWritten);
    EXPECT_TRUE(f.state.UndialableRecordsWritten);
    // The writers leave the tallies to their callers.
    EXPECT_EQ(f.state.Session.MessageBytesOut, 61440);
    EXPECT_EQ(f.state.File.FileBytesIn, 12000);
}

TEST(WorkFilesTest, NumbersAreInFreeFormat) {
    // Zero, both signs and both int64 limits: the in-place number writer must match FreeFormat
    // byte for byte, including the "-" before 9223372036854775808.
    for (int64_t value :
         {int64_t{0}, int64_t{7}, int64_t{-7}, int64_t{100000}, int64_t{-32768},
          std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()}) {
        Fixture f;
        f.state.Session.MessageBytesIn = value;
        f.state.File.FileRate = value;
        WriteSessionRecord(f.state, f.settings, f.files);
        WriteTransferRecord(f.state, f.settings, f.files);
        EXPECT_EQ(f.Close(kSessionWorkFile),
                  NodeField("Unknown") + ", 0 , 0 , 0 , 0 ," + FreeFormat(value) + ", 0 , 0 \r\n");
        EXPECT_EQ(ReadFileBytes(f.dir.File(kTransferWorkFile)),
                  NodeField("Unknown") + ",Unknown     , 0 , 0 ," + FreeFormat(value) + "\r\n");
    }
}

TEST(WorkFilesTest, AConnectWithoutCallOutIsAnIncomingCall) {
    Fixture f;
    // One connect with CallsOut left at 0 must be written as one incoming call.
    f.state.Session.Connects = 1;
    WriteSessionRecord(f.state, f.settings, f.files);
    EXPECT_EQ(f.Close(kSessionWorkFile), testing::SessionLine("Unknown", 0, 1, 1) + "\r\n");
}

TEST(WorkFilesTest, TheSentinelAloneSetsNoFlag) {
    Fixture f;
    // The sentinel has its own writer, so a session file holding only it still reports no session
    // records.
    WriteEndSentinel(f.files);
    EXPECT_EQ(f.Close(kSessionWorkFile), testing::kSentinelRecord + "\r\n");
    EXPECT_FALSE(f.state.SessionRecordsWritten);
}

TEST(WorkFilesTest, ExclusionAndSuppression) {
    struct Case {
        const char* name;
        std::vector<const char*> exclude, suppress;
        const char* node;
        const char* file;
        bool node_excluded, file_suppressed;
    };
    // "9:999" matches inside "19:9991/2" because matching is by substring. "/1 " matches only
    // through the node's blank padding. "nkno" matches the padded Unknown name. ".req" misses
    // ".REQ" because case counts.
    const Case cases[] = {
        {"fragment inside another address", {"9:999"}, {}, "19:9991/2", "A.ZIP", true, false},
        {"no fragment", {"2:280"}, {}, "9:999/1", "A.ZIP", false, false},
        {"second entry", {"x", "999/1"}, {}, "9:999/1", "A.ZIP", true, false},
        {"an empty entry excludes every node", {""}, {}, "9:999/1", "A.ZIP", true, false},
        {"trailing blanks of the field count", {"/1 "}, {}, "9:999/1", "A.ZIP", true, false},
        {"suppressed request", {}, {".REQ"}, "9:999/1", "00FF0012.REQ", false, true},
        {"an unknown name is left out only by a fragment of Unknown",
         {},
         {"nkno"},
         "9:999/1",
         "Unknown",
         false,
         true},
        {"case matters", {}, {".req"}, "9:999/1", "00FF0012.REQ", false, false},
    };
    for (const Case& c : cases) {
        Fixture f;
        for (const char* e : c.exclude) f.Exclude(e);
        for (const char* s : c.suppress) f.Suppress(s);
        StoreNodeId(f.state, c.node);
        StoreFileName(f.state, c.file);
        EXPECT_EQ(IsExcludedNode(f.state, f.settings), c.node_excluded) << c.name;
        EXPECT_EQ(IsSuppressedFile(f.state, f.settings), c.file_suppressed) << c.name;
    }
}

TEST(WorkFilesTest, LeftOutRecordsAndWhatTheyReset) {
    Fixture f;
    f.Exclude("280/5");
    f.Suppress(".REQ");
    StoreNodeId(f.state, "2:280/5");
    f.state.OutgoingCall = true;
    f.state.Session.CallsOut = 1;
    // The undialable writer runs first because the excluded session write resets NodeId to
    // Unknown. After that the node no longer matches "280/5", so the transfer record is left out
    // by its ".REQ" name alone.
    WriteUndialableRecord(f.state, f.settings, f.files);  // excluded: nothing reset
    EXPECT_EQ(f.state.NodeId, NodeField("2:280/5"));
    EXPECT_EQ(f.state.Session.CallsOut, 1);
    WriteSessionRecord(f.state, f.settings, f.files);  // excluded: the session is reset
    EXPECT_EQ(f.state.NodeId, NodeField("Unknown"));
    EXPECT_EQ(f.state.Session.CallsOut, 0);
    EXPECT_FALSE(f.state.OutgoingCall);

    StoreFileName(f.state, "00FF0012.REQ");
    f.state.File.FileBytesOut = 10;
    WriteTransferRecord(f.state, f.settings, f.files);  // suppressed: the file tally is reset
    EXPECT_EQ(f.state.FileNameField, "Unknown     ");
    EXPECT_EQ(f.state.File.FileBytesOut, 0);

    // None of the three files received a byte, and no flag was set.
    EXPECT_EQ(f.Close(kSessionWorkFile), "");
    EXPECT_EQ(ReadFileBytes(f.dir.File(kTransferWorkFile)), "");
    EXPECT_EQ(ReadFileBytes(f.dir.File(kUndialableWorkFile)), "");
    EXPECT_FALSE(f.state.SessionRecordsWritten || f.state.TransferRecordsWritten ||
                 f.state.UndialableRecordsWritten);
}

TEST(WorkFilesTest, StoredFieldsAreCutPaddedAndCleaned) {
    ScannerState state;
    // The 22-character address is cut to its first 15; the empty text becomes 15 blanks.
    StoreNodeId(state, "2:2800/1234.56@fidonet");
    EXPECT_EQ(state.NodeId, "2:2800/1234.56@");
    StoreNodeId(state, "");
    EXPECT_EQ(state.NodeId, std::string(15, ' '));
    // The literal holds a NUL, so its length is given. Tab and 0xFF survive because only the six
    // record-breaking bytes are blanked.
    StoreNodeId(state, std::string("a\0b\nc\rd\x1A"
                                   "e,f\"g\t\xFF",
                                   15));
    EXPECT_EQ(state.NodeId, "a b c d e f g\t\xFF");
    StoreFileName(state, "A,B.ZIP");
    EXPECT_EQ(state.FileNameField, "A B.ZIP     ");
}

// Whatever bytes the fields hold, each record reads back as it was written.
TEST(WorkFilesTest, RecordsReadBackAsWritten) {
    Fixture f;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    StoreNodeId(f.state, "9:999/1");
    f.state.Session = {1, 1, 0, 61440, 30720, 60, 30};
    WriteSessionRecord(f.state, f.settings, f.files);
    // These ten bytes are six unsafe ones followed by 0xFF, tab, "-" and "x". They are stored as
    // six blanks and the rest, then read back with the leading blanks skipped and the field
    // re-padded.
    StoreNodeId(f.state, std::string("\"\0\r\n\x1A,\xFF\t-x", 10));
    f.state.Session = {0, 0, 0, kMax, kMin, -5, 0};
    WriteSessionRecord(f.state, f.settings, f.files);
    WriteEndSentinel(f.files);
    StoreNodeId(f.state, "1:2/3");
    // Quote, A, NUL, B is stored as " A B" and read back as "A B" padded to 12.
    StoreFileName(f.state, std::string("\"A\0B", 4));
    f.state.File = {kMax, 0, -1};
    WriteTransferRecord(f.state, f.settings, f.files);
    // A node of blanks alone reads back as 15 blanks.
    StoreNodeId(f.state, "  ");
    WriteUndialableRecord(f.state, f.settings, f.files);
    f.files.CloseAll();

    TextReader sessions(f.dir.File(kSessionWorkFile));
    SessionRecord first = ReadSessionRecord(sessions);
    EXPECT_EQ(first.NodeId, NodeField("9:999/1"));
    EXPECT_EQ(first.Tally.MessageBytesIn, 30720);
    EXPECT_EQ(first.Tally.TransferSecondsIn, 30);
    SessionRecord odd = ReadSessionRecord(sessions);
    EXPECT_EQ(odd.NodeId, NodeField("\xFF\t-x"));  // blanks before an item are skipped
    EXPECT_EQ(odd.Tally.MessageBytesOut, kMax);
    EXPECT_EQ(odd.Tally.MessageBytesIn, kMin);
    EXPECT_EQ(odd.Tally.TransferSecondsOut, -5);
    SessionRecord sentinel = ReadSessionRecord(sessions);
    EXPECT_EQ(sentinel.NodeId, kEndSentinelNode);
    // The sentinel is the third record and the last thing in the session file.
    EXPECT_TRUE(sessions.AtEndOfFile());

    TextReader transfers(f.dir.File(kTransferWorkFile));
    TransferRecord transfer = ReadTransferRecord(transfers);
    EXPECT_EQ(transfer.NodeId, NodeField("1:2/3"));
    EXPECT_EQ(transfer.FileNameField, "A B         ");
    EXPECT_EQ(transfer.Tally.FileBytesOut, kMax);
    EXPECT_EQ(transfer.Tally.FileRate, -1);
    EXPECT_TRUE(transfers.AtEndOfFile());

    TextReader undialables(f.dir.File(kUndialableWorkFile));
    EXPECT_EQ(ReadUndialableRecord(undialables), NodeField(""));
    EXPECT_TRUE(undialables.AtEndOfFile());
}

// Record lines of every odd shape (items over two lines, more items than the record has, a quoted
// node, numbers that are no plain integers) give what reading item after item gives.
TEST(WorkFilesTest, OddRecordLinesReadAsTheItemRulesReadThem) {
    TempDir dir;
    // Whatever each line gives, ReadSessionRecord must match a reader built on ReadTextItem, down
    // to the failure it stops on.
    const std::string lines[] = {
        "9:999/1        , 1 , 1 , 0 , 61440 , 30720 , 60 , 30 ",
        "b , 1 2 , 3 , 4 , 5 , 6 , 7 ",  // "1 2" is two items
        "\"a\" ,1,2,3,4,5,6,7",
        "  padded   ,1,2,3,4,5,6,7",
        "12345678901234567890123,1,2,3,4,5,6,7",
        "n , 1234567890123456789 , -0 , +7 , 1.5 , , , 9",
        "a , 1 , 2 , 3 , 4 , 5 , 6 , 7 , 8 ",  // nine items: the last begins the next record
        "1 , 2 , 3 , 4 , 5 , 6 , 7 ",
        "\"q,uoted\"  , 1 , 2 , 3 , 4 , 5 , 6 , 7 , 8 ",
        "x,-2.5e1,3,4,5,6,7,,",
        "n,99999999999999999999999,2,3,4,5,6,7",
    };
    {
        TextWriter file(dir.File("odd"));
        for (const std::string& line : lines) file.WriteLine(line);
        file.Close();
    }
    // Reads records until end of file. A Failure ends the list with its number, so two readers
    // agree only if they fail at the same point with the same number.
    auto by_records = [&](auto read_record) {
        TextReader in(dir.File("odd"));
        std::vector<std::string> read;
        try {
            while (!in.AtEndOfFile()) read.push_back(read_record(in));
        } catch (const Failure& failure) {
            read.push_back("failure " + std::to_string(failure.Number()));
        }
        return read;
    };
    auto session_text = [](const SessionRecord& r) {
        const SessionTally& t = r.Tally;
        // Built by appending: GCC 12 warns falsely (-Wrestrict) on " " + text at -O3.
        std::string text = "[";
        text.append(r.NodeId).append("]");
        for (int64_t v : {t.CallsOut, t.Connects, t.CallsIn, t.MessageBytesOut, t.MessageBytesIn,
                          t.TransferSecondsOut, t.TransferSecondsIn}) {
            text.append(" ").append(std::to_string(v));
        }
        return text;
    };
    std::vector<std::string> records =
        by_records([&](TextReader& in) { return session_text(ReadSessionRecord(in)); });
    std::vector<std::string> items = by_records([&](TextReader& in) {
        SessionRecord r;
        r.NodeId = StoreInField(in.ReadTextItem(), kNodeIdWidth);
        SessionTally& t = r.Tally;
        for (int64_t* v : {&t.CallsOut, &t.Connects, &t.CallsIn, &t.MessageBytesOut,
                           &t.MessageBytesIn, &t.TransferSecondsOut, &t.TransferSecondsIn}) {
            *v = in.ReadIntegerItem(NumberKind::Int64);
        }
        return session_text(r);
    });
    EXPECT_EQ(records, items);
    // At least six entries are required, so the two readers cannot agree merely by both failing on
    // the first lines.
    EXPECT_GE(records.size(), 6u);

    auto transfer_text = [](const TransferRecord& r) {
        std::string text = "[";
        text.append(r.NodeId).append("][").append(r.FileNameField).append("] ");
        for (int64_t v : {r.Tally.FileBytesOut, r.Tally.FileBytesIn, r.Tally.FileRate})
            text.append(std::to_string(v)).append(" ");
        text.pop_back();
        return text;
    };
    records = by_records([&](TextReader& in) { return transfer_text(ReadTransferRecord(in)); });
    items = by_records([&](TextReader& in) {
        TransferRecord r;
        r.NodeId = StoreInField(in.ReadTextItem(), kNodeIdWidth);
        r.FileNameField = StoreInField(in.ReadTextItem(), kFileNameWidth);
        r.Tally = {in.ReadIntegerItem(), in.ReadIntegerItem(), in.ReadIntegerItem()};
        return transfer_text(r);
    });
    EXPECT_EQ(records, items);
}

// Many records: some lines cross the end of the reader's buffer and are read item by item.
TEST(WorkFilesTest, ManyRecordsReadBackAcrossTheReadBuffer) {
    Fixture f;
    // Bytes in are negative and the rate i % 97 runs from 0 to 96, so a misread item shows at
    // once.
    constexpr int kRecords = 5000;
    // Names built by appending: GCC 12 warns falsely (-Wrestrict) on "F" + text at -O3.
    auto node = [](int i) { return std::string("1:").append(std::to_string(i)).append("/7"); };
    auto file = [](int i) { return std::string("F").append(std::to_string(i)).append(".ZIP"); };
    for (int i = 0; i < kRecords; ++i) {
        StoreNodeId(f.state, node(i));
        StoreFileName(f.state, file(i));
        f.state.File = {i, -i, i % 97};
        WriteTransferRecord(f.state, f.settings, f.files);
    }
    f.files.CloseAll();
    TextReader in(f.dir.File(kTransferWorkFile));
    TransferRecord record;
    for (int i = 0; i < kRecords; ++i) {
        ReadTransferRecord(in, record);
        ASSERT_EQ(record.NodeId, NodeField(node(i))) << i;
        // The expected name passes through the same 12-wide StoreInField. ASSERT stops at the
        // first mismatch instead of reporting every later line.
        ASSERT_EQ(record.FileNameField, StoreInField(file(i), 12)) << i;
        ASSERT_EQ(record.Tally.FileBytesOut, i);
        ASSERT_EQ(record.Tally.FileBytesIn, -i);
        ASSERT_EQ(record.Tally.FileRate, i % 97);
    }
    EXPECT_TRUE(in.AtEndOfFile());
}

// The record fields keep their widths even when the state's texts were set without StoreNodeId
// and StoreFileName: cut, padded and cleaned as they are written.
TEST(WorkFilesTest, RecordFieldsKeepTheirWidthsWhateverTheStateHolds) {
    Fixture f;
    // A 41-byte node ending in a comma is cut to 15 'N's, so the comma never reaches the line. The
    // quote in the file name is blanked and the name padded to 12.
    f.state.NodeId = std::string(40, 'N') + ",";
    f.state.FileNameField = "A\"B";
    f.state.Session = {1, 1, 0, 2, 3, 4, 5};
    f.state.File = {6, 7, 8};
    WriteSessionRecord(f.state, f.settings, f.files);
    WriteTransferRecord(f.state, f.settings, f.files);
    f.files.CloseAll();
    EXPECT_EQ(ReadFileBytes(f.dir.File(kSessionWorkFile)),
              std::string(15, 'N') + ", 1 , 1 , 0 , 2 , 3 , 4 , 5 \r\n");
    EXPECT_EQ(ReadFileBytes(f.dir.File(kTransferWorkFile)),
              std::string(15, 'N') + ",A B         , 6 , 7 , 8 \r\n");
}

TEST(WorkFilesTest, ARecordCutShortFailsWith62) {
    TempDir dir;
    { TextWriter(dir.File("cut")).WriteLine("9:999/1        , 1 , 1 "); }
    TextReader in(dir.File("cut"));
    try {
        ReadSessionRecord(in);
        FAIL() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Number(), failure::kInputPastEnd);
    }
}

}  // namespace
}  // namespace zebu
