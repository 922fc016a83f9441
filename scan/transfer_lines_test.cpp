/*
 * Runs each "Sent" and "Rcvd" case through a fresh scanner state and fresh work files. It then
 * checks the returned done flag, the transfer records written, the four message figures of the
 * session, and that the file tally ends reset. Handle turns a case's exclude or suppress text into
 * the only entry of its list, stores node 2:280/5 so every expected record carries it, and reads
 * the transfer work file back after closing. Two further tests pin RoundedQuotient's half-to-even
 * rounding and range limits, and the saturation of figures too large for 64 bits.
 */
#include "scan/transfer_lines.h"

#include <gtest/gtest.h>

#include <limits>

#include "scan/scan_test_support.h"

namespace zebu {
namespace {

using testing::LogLine;
using testing::TransferLine;

enum class Kind { Sent, Rcvd };
constexpr auto kBefore = TransferVariant::BeforeConnect;
constexpr auto kAfter = TransferVariant::AfterConnect;

// One table row holds the log line, which handler and variant read it, and what must come out.
// Only the four message figures of tally are read; exclude and suppress, when set, become the sole
// entry of their list.
struct TransferCase {
    const char* name;
    Kind kind;
    TransferVariant variant;
    std::string line;
    bool done;
    std::vector<std::string> records;
    SessionTally tally;  // only the message figures are compared
    const char* exclude = nullptr;
    const char* suppress = nullptr;
};

struct TransferResult {
    bool done = false;
    std::vector<std::string> records;
    ScannerState state;
};

// ResetSession sets NodeId to Unknown, so the node is stored after it; in the other order every
// record would carry Unknown.
TransferResult Handle(const TransferCase& c) {
    testing::TempDir dir;
    RunSettings settings;
    if (c.exclude) settings.ExclusionList[settings.ExclusionCount++] = c.exclude;
    if (c.suppress) settings.SuppressList[settings.SuppressCount++] = c.suppress;
    TransferResult result;
    ResetSession(result.state);
    ResetFileTally(result.state);
    StoreNodeId(result.state, "2:280/5");
    WorkFiles files;
    files.CreateAll(dir.Path());
    if (c.kind == Kind::Sent) {
        result.done = HandleSentLine(result.state, settings, files, c.line,
                                     TakeTransferLineFigures(c.line), c.variant);
    } else {
        HandleRcvdLine(result.state, settings, files, c.line, TakeTransferLineFigures(c.line),
                       c.variant);
    }
    // The transfer work file is read back only after every work file has been closed.
    files.CloseAll();
    result.records = testing::SplitRecords(testing::ReadFileBytes(dir.File(kTransferWorkFile)));
    return result;
}

// Builds a tally holding only the four figures the loop compares; the call and connect counters
// keep their defaults.
SessionTally Mail(int64_t bytes_out, int64_t bytes_in, int64_t seconds_out, int64_t seconds_in) {
    SessionTally t;
    t.MessageBytesOut = bytes_out;
    t.MessageBytesIn = bytes_in;
    t.TransferSecondsOut = seconds_out;
    t.TransferSecondsIn = seconds_in;
    return t;
}

TEST(TransferLinesTest, MailAndOrdinaryFiles) {
    const std::string node = "2:280/5";
    // Worked figures for the mail cases. 4096 bytes at 1200 cps is 3.41 s, so 3. 2345 at 1400 is
    // 1.68, so 2. A rate of 0 adds no seconds. 600 bytes at the hour 9 of " 9:05:07" is 66.7, so
    // 67. In the cut-name case the 35-byte line holds a NUL, so its length is given. The first 12
    // name bytes, A " B ^Z CR NUL LONGNA, keep their count, and the four unsafe ones among them
    // become blanks.
    const TransferCase cases[] = {
        {"mail bundle sent",
         Kind::Sent,
         kBefore,
         LogLine('*', "Sent C:\\FD\\OUTBOUND\\00FF0012.MO0; 4096 bytes, 1200 cps"),
         false,
         {},
         Mail(4096, 0, 3, 0)},
        {"mail packet received after a connect",
         Kind::Rcvd,
         kAfter,
         LogLine('*', "Rcvd C:\\FD\\INBOUND\\0000FFF9.PKT; 2345 bytes, 1400 cps"),
         false,
         {},
         Mail(0, 2345, 0, 2)},
        {"mail at rate 0 adds no seconds",
         Kind::Sent,
         kBefore,
         LogLine('*', "Sent C:\\OUT\\00FF0012.TU0; 4096 bytes, 0 cps"),
         false,
         {},
         Mail(4096, 0, 0, 0)},
        {"mail without a semicolon changes nothing",
         Kind::Sent,
         kBefore,
         LogLine('*', "Sent C:\\OUT\\00FF0012.TU0 4096 bytes, 1200 cps"),
         false,
         {},
         Mail(0, 0, 0, 0)},
        {"mail without a comma takes the hour as its rate",
         Kind::Rcvd,
         kBefore,
         LogLine(' ', "Rcvd C:\\IN\\0000FFF9.PKT; 600", " 9:05:07"),
         false,
         {},
         Mail(0, 600, 0, 67)},
        {"half a second rounds to even (2.5)",
         Kind::Sent,
         kBefore,
         LogLine('*', "Sent C:\\OUT\\00FF0012.WE1; 750, 300"),
         false,
         {},
         Mail(750, 0, 2, 0)},
        {"half a second rounds to even (3.5)",
         Kind::Sent,
         kBefore,
         LogLine('*', "Sent C:\\OUT\\00FF0012.WE1; 1050, 300"),
         false,
         {},
         Mail(1050, 0, 4, 0)},
        {"file request sent before a connect",
         Kind::Sent,
         kBefore,
         LogLine('*', "Sent C:\\FD\\OUTBOUND\\00FF0012.REQ"),
         true,
         {TransferLine(node, "00FF0012.REQ", 0, 0, 0)},
         Mail(0, 0, 0, 0)},
        {"file sent before a connect",
         Kind::Sent,
         kBefore,
         LogLine('*', "Sent C:\\FILES\\NODEDIFF.A21; 12000 bytes, 1200 cps"),
         true,
         {TransferLine(node, "NODEDIFF.A21", 12000, 0, 1200)},
         Mail(0, 0, 0, 0)},
        {"file sent before a connect without a comma has rate 0",
         Kind::Sent,
         kBefore,
         LogLine('*', "Sent C:\\FILES\\123.ZIP; 12000"),
         true,
         {TransferLine(node, "123.ZIP", 12000, 0, 0)},
         Mail(0, 0, 0, 0)},
        {"file received without a comma takes its rate from the file text",
         Kind::Rcvd,
         kBefore,
         LogLine('*', "Rcvd C:\\IN\\123.ZIP; 5000"),
         false,
         {TransferLine(node, "123.ZIP", 0, 5000, 123)},
         Mail(0, 0, 0, 0)},
        {"incomplete file received",
         Kind::Rcvd,
         kBefore,
         LogLine('*', "Rcvd C:\\FD\\INBOUND\\NODEDIFF.A21, 2048 of 12000 (incomplete)"),
         false,
         {TransferLine(node, "NODEDIFF.A21", 0, 0, 0)},
         Mail(0, 0, 0, 0)},
        {"incomplete without a comma writes nothing",
         Kind::Rcvd,
         kBefore,
         LogLine('*', "Rcvd C:\\FD\\INBOUND\\NODEDIFF.A21 (incomplete)"),
         false,
         {},
         Mail(0, 0, 0, 0)},
        {"incomplete after a connect follows the common course",
         Kind::Rcvd,
         kAfter,
         LogLine('*', "Rcvd C:\\IN\\NODEDIFF.A21; 2048, 1200 (incomplete)"),
         false,
         {TransferLine(node, "NODEDIFF.A21", 0, 2048, 1200)},
         Mail(0, 0, 0, 0)},
        {"file sent after a connect goes on",
         Kind::Sent,
         kAfter,
         LogLine('*', "Sent C:\\FILES\\NODEDIFF.A21; 12000 bytes, 1200 cps"),
         false,
         {TransferLine(node, "NODEDIFF.A21", 12000, 0, 1200)},
         Mail(0, 0, 0, 0)},
        {"no .REQ rule after a connect",
         Kind::Sent,
         kAfter,
         LogLine('*', "Sent C:\\FD\\OUTBOUND\\00FF0012.REQ"),
         false,
         {TransferLine(node, "Unknown", 0, 0, 0)},
         Mail(0, 0, 0, 0)},
        {"a file line without a backslash does nothing",
         Kind::Sent,
         kBefore,
         LogLine('*', "Sent NODEDIFF.A21; 12000, 1200"),
         false,
         {},
         Mail(0, 0, 0, 0)},
        {"a dot in the rate makes a mail line an ordinary file",
         Kind::Rcvd,
         kBefore,
         LogLine('*', "Rcvd C:\\IN\\00FF0012.MO0; 4096 bytes, 1200.5 cps"),
         false,
         {TransferLine(node, "00FF0012.MO0", 0, 4096, 1200)},
         Mail(0, 0, 0, 0)},
        {"a name longer than 12 is cut, bytes a record cannot carry are blanked",
         Kind::Rcvd,
         kBefore,
         LogLine('*', std::string("Rcvd C:\\IN\\A\"B\x1A\r\0LONGNAME.ZIP; 1, 2", 35)),
         false,
         {TransferLine(node, "A B   LONGNA", 0, 1, 2)},
         Mail(0, 0, 0, 0)},
        {"excluded node",
         Kind::Sent,
         kBefore,
         LogLine('*', "Sent C:\\FILES\\NODEDIFF.A21; 12000 bytes, 1200 cps"),
         true,
         {},
         Mail(0, 0, 0, 0),
         "280"},
        {"suppressed file",
         Kind::Sent,
         kBefore,
         LogLine('*', "Sent C:\\OUT\\00FF0012.REQ"),
         true,
         {},
         Mail(0, 0, 0, 0),
         nullptr,
         ".REQ"},
    };
    for (const TransferCase& c : cases) {
        TransferResult r = Handle(c);
        EXPECT_EQ(r.done, c.done) << c.name;
        EXPECT_EQ(r.records, c.records) << c.name;
        EXPECT_EQ(r.state.Session.MessageBytesOut, c.tally.MessageBytesOut) << c.name;
        EXPECT_EQ(r.state.Session.MessageBytesIn, c.tally.MessageBytesIn) << c.name;
        EXPECT_EQ(r.state.Session.TransferSecondsOut, c.tally.TransferSecondsOut) << c.name;
        EXPECT_EQ(r.state.Session.TransferSecondsIn, c.tally.TransferSecondsIn) << c.name;
        // After every case, whether a record was written or not, the file name is back to Unknown
        // padded to 12 and the three file figures sum to 0. So each handler leaves the file tally
        // reset.
        EXPECT_EQ(r.state.FileNameField, "Unknown     ") << c.name;
        EXPECT_EQ(r.state.File.FileBytesOut + r.state.File.FileBytesIn + r.state.File.FileRate, 0)
            << c.name;
    }
}

// 750/300 = 2.5 goes to 2 and 1050/300 = 3.5 goes to 4, their even neighbours. A negative b or r
// gives the mirrored result. 7/2 = 3.5 gives 4 and 5/2 = 2.5 gives 2. kMin / -1 would be 2^63,
// beyond int64, so it is held at kMax. kMax/2 ends in .5 and rounds to the even 2^62.
TEST(TransferLinesTest, RoundedQuotient) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        int64_t b, r, s;
    };
    const Case cases[] = {
        {750, 300, 2},
        {1050, 300, 4},
        {4096, 1200, 3},
        {-750, 300, -2},
        {-1050, 300, -4},
        {1050, -300, -4},
        {7, 2, 4},
        {5, 2, 2},
        {kMin, -1, kMax},
        {kMin, 1, kMin},
        {kMax, 2, 4611686018427387904},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundedQuotient(c.b, c.r), c.s) << c.b << "/" << c.r;
}

// A byte count of 23 digits does not fit 64 bits; it is expected to be held at the int64 maximum.
// At a rate of 1 the seconds are that same maximum.
TEST(TransferLinesTest, HugeFiguresSaturate) {
    TransferCase c{"",      Kind::Sent,
                   kBefore, LogLine('*', "Sent C:\\OUT\\00FF0012.SU0; 99999999999999999999999, 1"),
                   false,   {},
                   {}};
    TransferResult r = Handle(c);
    EXPECT_EQ(r.state.Session.MessageBytesOut, std::numeric_limits<int64_t>::max());
    EXPECT_EQ(r.state.Session.TransferSecondsOut, std::numeric_limits<int64_t>::max());
}

}  // namespace
}  // namespace zebu
