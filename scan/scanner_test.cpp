/*
 * Drives ScanLog through ScanText on small logs and checks what it leaves behind: the session,
 * transfer and undialable records, the written flags, the closing sentinel, and state such as
 * ProgressCount, LogDate, the last + line and NodeId. Most cases sit in one table, where each
 * entry gives a log and the records expected from it. The other tests each pin one rule of the
 * reading order, such as lines read on without their own turn, the pre-pass line that becomes the
 * first PreviousLine, or damaged bytes that must still give well-formed records.
 */
#include "scan/scanner.h"

#include <gtest/gtest.h>

#include "scan/scan_test_support.h"

namespace zebu {
namespace {

using testing::LogLine;
using testing::LogText;
using testing::ScanOutput;
using testing::ScanText;
using testing::SessionLine;
using testing::TransferLine;
using Lines = std::vector<std::string>;

// Shorthand for a log line with the given mark character and message; LogLine also takes a time,
// as LastPlusLineAndTime shows, and this form leaves it at its default.
std::string L(char mark, std::string_view message) {
    return LogLine(mark, message);
}

// Shared lines: two outgoing calls to different nodes, a connect at 2400, the remote-system line
// of the first node and the line that closes a session.
const std::string kCall5 = L('+', "Calling The Fido Factory, 2:280/5, 31-20-5551234");
const std::string kCall6 = L('+', "Calling Other Place, 2:280/6, 31-20-5556666");
const std::string kConnect = L('=', "CONNECT 2400");
const std::string kRemote = L('~', "Remote system: The Fido Factory");
const std::string kCompleted = L('+', "Mail transfer completed");

// One table row: the log lines in order and the records expected in each work file, each file's
// records given as a list of lines in the order written.
struct ScanCase {
    const char* name;
    Lines log;
    Lines sessions;
    Lines transfers = {};
    Lines undialables = {};
    // At most one exclusion pattern and one suppression pattern; null leaves the run settings'
    // lists empty.
    const char* exclude = nullptr;
    const char* suppress = nullptr;
};

TEST(ScannerTest, LogLinesBecomeRecords) {
    // SessionLine's figures follow SessionTally's order (CallsOut, Connects, CallsIn, message
    // bytes out and in, seconds out and in), so a row shows directly which counter a line moved.
    // Seconds are bytes over cps, rounded: 4096 at 1200 cps gives 3, 2400 at 1200 gives 2. Rows
    // whose sessions list is empty check that nothing was closed, including a session still open
    // at the end of the log.
    const ScanCase cases[] = {
        {"a call that rings", {kCall5, L('=', "RING")}, {SessionLine("2:280/5", 1, 0, 0)}},
        {"a busy call", {kCall5, L('=', "BUSY")}, {SessionLine("2:280/5", 1, 0, 0)}},
        {"BUSY without a call closes an empty session",
         {L('=', "BUSY")},
         {SessionLine("Unknown", 0, 0, 0)}},
        {"NO CARRIER without a call changes nothing", {L('=', "NO CARRIER")}, {}},
        {"NO DIAL ends the call, a NO CARRIER after it changes nothing",
         {kCall5, L('=', "NO DIAL TONE"), L('=', "NO CARRIER")},
         {SessionLine("2:280/5", 1, 0, 0)}},
        {"a RING that does not follow a Calling line changes nothing",
         {kCall5, kRemote, L('=', "RING")},
         {}},
        {"a connected outgoing session with mail and files",
         {kCall5, L('=', "CONNECT 9600/ARQ/V32"), kRemote,
          L('*', "Sent C:\\FD\\OUTBOUND\\00FF0012.MO0; 4096 bytes, 1200 cps"),
          L('*', "Rcvd C:\\FD\\INBOUND\\0000FFF9.PKT; 2400 bytes, 1200 cps"),
          L('*', "Sent C:\\FILES\\NODEDIFF.A21; 12000 bytes, 1200 cps"),
          L('*', "Rcvd C:\\FD\\INBOUND\\FILES.ZIP; 30000 bytes, 1500 cps"), kCompleted},
         {SessionLine("2:280/5", 1, 1, 0, 4096, 2400, 3, 2)},
         {TransferLine("2:280/5", "NODEDIFF.A21", 12000, 0, 1200),
          TransferLine("2:280/5", "FILES.ZIP", 0, 30000, 1500)}},
        {"mail sent on the line right after CONNECT",
         {kCall5, kConnect, L('*', "Sent C:\\FD\\OUTBOUND\\00FF0012.FR0; 2400 bytes, 1200 cps"),
          L('*', "Sent C:\\FILES\\A.ZIP; 100, 50"), kCompleted},
         {SessionLine("2:280/5", 1, 1, 0, 2400, 0, 2, 0)},
         {TransferLine("2:280/5", "A.ZIP", 100, 0, 50)}},
        {"an incoming session with a + address and an @domain",
         {L('=', "RING"), L('=', "CONNECT 14400/ARQ/V32"),
          L('+', "Remote: The Other BBS, 2:280/7@fidonet"), L('~', "Sysop: John Doe"),
          L('*', "Rcvd C:\\FD\\INBOUND\\0000FFF9.PKT; 2345 bytes, 1400 cps"),
          L('+', "Mail received, 1 packet")},
         {SessionLine("2:280/7", 0, 1, 1, 0, 2345, 0, 2)}},
        {"a + address during an outgoing call changes nothing",
         {kCall5, kConnect, L('+', "Remote: The Other BBS, 2:280/7@fidonet"), kCompleted},
         {SessionLine("2:280/5", 1, 1, 0)}},
        {"Using: Fido takes the node from the last + line",
         {L('+', "Incoming from The Other BBS, 2:280/9"), L('-', "Using: FidoNet FTS-0001"),
          kCompleted},
         {SessionLine("2:280/9", 0, 1, 1)}},
        {"Mail transfer completed with an Unknown node takes it from the next line",
         {kCompleted, L('~', "From 2:280/5, The Fido Factory")},
         {SessionLine("2:280/5", 0, 0, 0)}},
        {"the line after it goes on through the later tests",
         {kCompleted, L('~', "To 2:280/5, CONNECT 2400"), L('!', "Unable to initiate transfer")},
         {SessionLine("2:280/5", 0, 0, 0), SessionLine("Unknown", 0, 1, 1)}},
        {"Mail transfer completed as the last line with an Unknown node", {kCompleted}, {}},
        {"Mail transfer completed with a known node",
         {kCall5, kConnect, kRemote, kCompleted, L('~', "From 2:280/6, not taken")},
         {SessionLine("2:280/5", 1, 1, 0)}},
        {"No response is kept open until the next Calling line",
         {kCall5, kConnect, L('?', "No response from remote system"), kCall6, L('=', "BUSY")},
         {SessionLine("2:280/5", 1, 1, 0), SessionLine("2:280/6", 1, 0, 0)}},
        {"No response is kept open until the next RING",
         {kCall5, kConnect, L('?', "No response from remote system"), kRemote, L('=', "RING"),
          L('=', "RING")},
         {SessionLine("2:280/5", 1, 1, 0)}},
        {"a run of Unexpected password lines is passed over",
         {kConnect, L('#', "Unexpected password \"SECRET\" from 2:280/9"),
          L('#', "Unexpected password \"SECRET\" from 2:280/9"),
          L('+', "Remote: Bad Guy BBS, 2:280/9"), kCompleted},
         {SessionLine("2:280/9", 0, 1, 1)}},
        {"only the + test sees the line after the run",
         {kConnect, L('#', "Unexpected password \"X\""), L('=', "BUSY, +, 2:280/8")},
         {}},
        {"Unexpected password not at column 13 ends the run at once",
         {kConnect, L('#', " Unexpected password +, 2:280/8"), L('#', "Unexpected password \"X\""),
          kCompleted},
         {SessionLine("2:280/8", 0, 1, 1)}},
        {"Sending text in after CONNECT is skipped",
         {kCall5, kConnect, L('-', "Sending text in MAILONLY.TXT"),
          L('!', "Unable to initiate transfer")},
         {SessionLine("2:280/5", 1, 1, 0)}},
        {"Unable to initiate transfer",
         {kCall5, kConnect, L('!', "Unable to initiate transfer")},
         {SessionLine("2:280/5", 1, 1, 0)}},
        {"Session handshake failure from column 12",
         {kCall5, kConnect, "? 14:05:45 Session handshake failure"},
         {SessionLine("2:280/5", 1, 1, 0)}},
        {"Carrier lost after a connect",
         {kCall5, kConnect, L('!', "Carrier lost")},
         {SessionLine("2:280/5", 1, 1, 0)}},
        {"Carrier lost on an incoming call changes nothing",
         {kConnect, L('!', "Carrier lost")},
         {}},
        {"Timeout waiting for hello packet reads on",
         {kConnect, L('?', "Timeout waiting for hello packet"), L('+', "Remote: X, 2:280/9"),
          kCompleted},
         {SessionLine("2:280/9", 0, 1, 1)}},
        {"Calling after a connect takes the node between the last two commas",
         {kConnect, L('+', "Calling Fido, Net, 2:280/5, 555"), L('=', "BUSY")},
         {SessionLine("2:280/5", 1, 0, 0)}},
        {"Calling in the first set takes the second piece",
         {L('+', "Calling Fido, Net, 2:280/5, 555"), L('=', "BUSY")},
         {SessionLine("Net", 1, 0, 0)}},
        {"Calling without a comma leaves a blank node",
         {L('+', "Calling somebody"), L('=', "BUSY")},
         {SessionLine("", 1, 0, 0)}},
        {"an undialable node is listed and the session reset",
         {kCall5, L('!', "Undialable node 2:280/99"), L('=', "NO CARRIER")},
         {},
         {},
         {testing::NodeField("2:280/99")}},
        {"Insufficient disk space ends the line", {L('!', "Insufficient disk space for BUSY")}, {}},
        {"the second Mail received line changes nothing",
         {kConnect, L('+', "Remote: X, 2:280/7"), L('+', "Mail received, 1"),
          L('+', "Mail received, 2")},
         {SessionLine("2:280/7", 0, 1, 1)}},
        {"Unable to complete mail transfer closes the session",
         {kCall5, kConnect, kRemote, L('!', "Unable to complete mail transfer")},
         {SessionLine("2:280/5", 1, 1, 0)}},
        {"a session still open at the end is not written",
         {kCall5, kConnect, kRemote, L('*', "Sent C:\\OUT\\00FF0012.MO0; 4096 bytes, 1200 cps")},
         {}},
        {"excluded sessions and suppressed files are left out",
         {kCall5, L('=', "BUSY"), kCall6, L('*', "Sent C:\\FD\\OUTBOUND\\00FF0012.REQ"),
          L('*', "Sent C:\\FILES\\A.ZIP; 10, 5"), L('=', "BUSY")},
         {SessionLine("2:280/6", 1, 0, 0)},
         {TransferLine("2:280/6", "A.ZIP", 10, 0, 5)},
         {},
         "280/5",
         ".REQ"},
    };
    // A fresh RunSettings for every row, so the patterns of one row never reach the next.
    for (const ScanCase& c : cases) {
        RunSettings settings;
        // Each pattern goes in the next free slot and raises the count, the same way the settings
        // would hold a loaded list.
        if (c.exclude) settings.ExclusionList[settings.ExclusionCount++] = c.exclude;
        if (c.suppress) settings.SuppressList[settings.SuppressCount++] = c.suppress;
        ScanOutput out = ScanText(LogText(c.log), settings);
        EXPECT_EQ(out.sessions, c.sessions) << c.name;
        EXPECT_EQ(out.transfers, c.transfers) << c.name;
        EXPECT_EQ(out.undialables, c.undialables) << c.name;
        // A written flag must be set exactly when its file received a record; the rest of the run
        // decides from these flags what to sort, report and delete.
        EXPECT_EQ(out.state.SessionRecordsWritten, !c.sessions.empty()) << c.name;
        EXPECT_EQ(out.state.TransferRecordsWritten, !c.transfers.empty()) << c.name;
        EXPECT_EQ(out.state.UndialableRecordsWritten, !c.undialables.empty()) << c.name;
        // The last 45 bytes of the session file must be the sentinel record followed by CRLF, so
        // the sentinel is appended even when no session was written. For the comparison to hold,
        // the sentinel record is 43 characters long.
        EXPECT_EQ(out.session_bytes.substr(out.session_bytes.size() - 45),
                  testing::kSentinelRecord + "\r\n")
            << c.name;
    }
}

// ProgressCount counts the lines the scan takes a turn on, not every line in the text. A line read
// on inside another line's turn counts only where the table says it does.
TEST(ScannerTest, LinesCounted) {
    struct Case {
        const char* name;
        std::string log;
        int64_t count;
    };
    // An empty log still counts one line, because the reader yields one empty line. A Sending text
    // in line and the line after it count once: three lines give 2. After Timeout or Mail transfer
    // completed, the line read on is not counted. Each line of an Unexpected password run counts:
    // four lines give 4.
    const Case cases[] = {
        {"an empty log is one empty line", "", 1},
        {"plain lines", LogText({kRemote, kRemote, kRemote}), 3},
        {"a date line and the line read on", LogText({"----------  Thu 04 Jul 91, FD", kRemote}),
         2},
        {"Sending text in and the line after it count once",
         LogText({kConnect, L('-', "Sending text in X"), kRemote}), 2},
        {"the line after Timeout is not counted",
         LogText({kConnect, L('?', "Timeout waiting for hello packet"), kRemote}), 2},
        {"each Unexpected password line read counts",
         LogText({kConnect, L('#', "Unexpected password"), L('#', "Unexpected password"), kRemote}),
         4},
        {"the line after Mail transfer completed is not counted",
         LogText({kCompleted, L('~', "To 2:280/5, x")}), 1},
    };
    for (const Case& c : cases) EXPECT_EQ(ScanText(c.log).state.ProgressCount, c.count) << c.name;
}

// LogDate comes from the dashed day header, and a later header replaces an earlier one. A double
// space after the comma keeps the comma in the date, and a header too short to hold a date leaves
// LogDate empty.
TEST(ScannerTest, LogDate) {
    struct Case {
        std::string log;
        std::string date;
    };
    const Case cases[] = {
        {LogText({"----------  Thu 04 Jul 91, FD 2.02", kRemote}), "Thu 04 Jul 91"},
        {LogText({"----------  Thu 4 Jul 91, Mailer 1.0", kRemote}), "Thu 4 Jul 91"},
        {LogText({"----------  Thu 4 Jul 91,  FD 2.02", kRemote}), "Thu 4 Jul 91,"},
        {LogText({"----------  Thu 4 Jul 91, FD 2.02", kRemote}), "Thu 4 Jul 91"},
        {LogText({kRemote, "----------  Fri 05 Jul 91, FD 2.02"}), "Fri 05 Jul 91"},
        {LogText({"------"}), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ScanText(c.log).state.LogDate, c.date) << c.log;
}

// The line after a day header skips the date test, so the second header is not taken as a date. It
// goes on to the later tests, which is why the BUSY line still closes an empty Unknown session.
TEST(ScannerTest, ADateLineReadsOnWithoutTestingTheNextLineAsDate) {
    // The day header's next line skips the date test and goes on with test 2.
    ScanOutput out = ScanText(LogText({"----------  Thu 04 Jul 91, FD 2.02",
                                       "----------  Fri 05 Jul 91, FD 2.02", L('=', "BUSY")}));
    // The first header's date stands, because the second was never tested as a date.
    EXPECT_EQ(out.state.LogDate, "Thu 04 Jul 91");
    EXPECT_EQ(out.sessions, Lines{SessionLine("Unknown", 0, 0, 0)});
}

TEST(ScannerTest, LastPlusLineAndTime) {
    // The + line that comes after CONNECT is read on inside the connect's turn, so it never
    // becomes LastPlusLine. The Calling line, with its time " 9:05:07", stays the last + line.
    ScanOutput out = ScanText(LogText({LogLine('+', "Calling X, 2:280/5, 1", " 9:05:07"),
                                       LogLine('=', "CONNECT 2400", " 9:05:30"),
                                       LogLine('+', "Remote read on, 2:280/5", " 9:05:31"),
                                       LogLine('~', "Remote system: X", " 9:05:32")}));
    EXPECT_EQ(out.state.LastPlusTime, " 9:05:07");  // the line read on is not taken
    EXPECT_EQ(out.state.LastPlusLine, LogLine('+', "Calling X, 2:280/5, 1", " 9:05:07"));
    // PreviousLine is the line current when the last turn began: the one read on.
    EXPECT_EQ(out.state.PreviousLine, LogLine('+', "Remote read on, 2:280/5", " 9:05:31"));
}

// The last line of the start-time pre-pass is the first PreviousLine. A RING counts only after a
// Calling line, so the same RING closes an empty Unknown session after kCall5 and changes nothing
// after kRemote. The Calling line was never scanned itself, so neither CallsOut nor the node is
// taken from it.
TEST(ScannerTest, TheLastLineOfThePrePassIsTheFirstPreviousLine) {
    std::string log = LogText({L('=', "RING")});
    EXPECT_EQ(ScanText(log, {}, kCall5).sessions, Lines{SessionLine("Unknown", 0, 0, 0)});
    EXPECT_TRUE(ScanText(log, {}, kRemote).sessions.empty());
}

// When the log ends inside an Unexpected password run, the run's last + line still gives the node
// and the incoming call is counted. No closing line follows, so the session stays open and no
// record is written.
TEST(ScannerTest, UnexpectedPasswordRunEndingTheLog) {
    ScanOutput out = ScanText(LogText(
        {kConnect, L('#', "Unexpected password"), L('+', "Unexpected password from X, 2:280/9")}));
    EXPECT_EQ(out.state.NodeId, testing::NodeField("2:280/9"));
    EXPECT_EQ(out.state.Session.CallsIn, 1);
    EXPECT_TRUE(out.sessions.empty());
}

// Damaged input: whatever the bytes, the scan ends and every record stays one well-formed line.
TEST(ScannerTest, DamagedLinesKeepRecordsWellFormed) {
    // Five damaged bytes, among them NUL, CR, a comma and a double quote. The length is given
    // explicitly so that the embedded NUL is not taken as the end of the string.
    std::string nasty("\0\r\x1A,\"", 5);
    // Besides the damaged bytes, the log holds a 9000-byte line of NULs and a 70000-byte line
    // ending in CONNECT. The scan must get through them and still stop at the end.
    std::string log =
        LogText({L('+', "Calling X, 2:280/" + nasty + "5, 1"), L('=', "BUSY"),
                 L('!', "Undialable node \"" + nasty), L('*', "Sent C:\\" + nasty + ",x; 1, 2"),
                 std::string(9000, '\0'), std::string(70000, 'A') + "CONNECT"});
    ScanOutput out = ScanText(log);
    ASSERT_EQ(out.sessions.size(), 1u);
    // The comma among the damaged bytes ends the Calling line's node piece early. Only "2:280/" is
    // left, and no control byte shows in the record.
    EXPECT_EQ(out.sessions[0], SessionLine("2:280/", 1, 0, 0));
    ASSERT_EQ(out.undialables.size(), 1u);
    EXPECT_EQ(out.undialables[0], testing::NodeField("     "));
    ASSERT_EQ(out.transfers.size(), 1u);
    // The file's name text runs from the last backslash to the semicolon, seven bytes. The
    // expected field keeps that length, with each of the six damaged bytes before x shown as a
    // space.
    EXPECT_EQ(out.transfers[0], TransferLine("Unknown", "      x", 1, 0, 2));
}

}  // namespace
}  // namespace zebu
