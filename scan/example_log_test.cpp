// The example log scanned as a run scans it: its records checked by hand against the log lines
// they come from.

#include <gtest/gtest.h>

#include <algorithm>

#include "scan/cost_lines.h"
#include "scan/scan_test_support.h"

namespace zebu {
namespace {

using testing::NodeField;
using testing::SessionLine;
using testing::TransferLine;

class ExampleLogTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        out_ = new testing::ScanOutput(testing::ScanText(testing::ReadFileBytes(ZEBU_EXAMPLE_LOG)));
    }
    static void TearDownTestSuite() { delete out_; }
    static bool HasSession(const std::string& record) {
        return std::count(out_->sessions.begin(), out_->sessions.end(), record) > 0;
    }
    static testing::ScanOutput* out_;
};

testing::ScanOutput* ExampleLogTest::out_ = nullptr;

TEST_F(ExampleLogTest, RecordCounts) {
    EXPECT_EQ(out_->sessions.size(), 25u);
    EXPECT_EQ(out_->transfers.size(), 8u);
    EXPECT_EQ(out_->undialables,
              (std::vector<std::string>{NodeField("2:283/7"), NodeField("4:900/1")}));
    EXPECT_EQ(out_->cost_rows.size(), 5u);
    // 171 lines; not counted: the two lines after "Mail transfer completed" that named the node,
    // the line after the timeout, and the line after "Sending text in" (one count for the two).
    EXPECT_EQ(out_->state.ProgressCount, 167);
}

TEST_F(ExampleLogTest, SessionsByHand) {
    // 00:03 Thu: 8192 bytes out at 1024 cps = 8 s, 3072 in = 3 s.
    EXPECT_EQ(out_->sessions[1], SessionLine("2:280/5", 1, 1, 0, 8192, 3072, 8, 3));
    // 02:00 Thu: incoming, node from the "+" line after CONNECT without its "@fidonet";
    // 14000 in and 7000 out at 1400 cps; closed by "Mail received,".
    EXPECT_EQ(out_->sessions[2], SessionLine("2:281/12", 0, 1, 1, 7000, 14000, 5, 10));
    // 03:12 Thu: RING right after a Calling line closes the call unconnected.
    EXPECT_EQ(out_->sessions[4], SessionLine("1:104/56", 1, 0, 0));
    // 05:00 Thu: "No response" keeps the connected call open until the next Calling line.
    EXPECT_EQ(out_->sessions[6], SessionLine("2:282/3", 1, 1, 0));
    // 00:20 Fri: "Using: Fido" takes the node from the last "+" line; 2048 / 240 = 8.53 -> 9.
    EXPECT_EQ(out_->sessions[9], SessionLine("1:104/57", 0, 1, 1, 0, 2048, 0, 9));
    // 01:00 Fri: node unknown at "Mail transfer completed": taken from the "From" line after it.
    EXPECT_EQ(out_->sessions[10], SessionLine("1:104/58", 0, 0, 0, 0, 1200, 0, 5));
    // 04:00 Fri: the timed-out call stays open with its connect; BUSY on the next call sets
    // Connects 0 again and writes it.
    EXPECT_EQ(out_->sessions[15], SessionLine("3:633/260", 1, 0, 0));
    // 05:20 Fri: "Calling" right after a CONNECT: the node between the last two commas.
    EXPECT_EQ(out_->sessions[17], SessionLine("2:280/5", 1, 0, 0));
    // 06:10 Fri: 90000 / 2400 = 37.5 rounds to the even 38; 45000 / 2400 = 18.75 -> 19.
    EXPECT_EQ(out_->sessions[18], SessionLine("3:633/260", 1, 1, 0, 90000, 45000, 38, 19));
    // 01:00 Sat: a point address with a domain.
    EXPECT_EQ(out_->sessions[21], SessionLine("2:282/3.1", 0, 1, 1, 3000, 1500, 2, 1));
    // 02:45 Sat: mail received on the line right after CONNECT.
    EXPECT_EQ(out_->sessions[23], SessionLine("1:104/57", 0, 0, 0, 0, 4800, 0, 20));
    // The unexpected-password caller and the call ended by "Unable to complete mail transfer".
    EXPECT_TRUE(HasSession(SessionLine("2:280/66", 0, 1, 1)));
    EXPECT_TRUE(HasSession(SessionLine("2:281/12", 1, 1, 0, 12288, 0, 9, 0)));
    EXPECT_EQ(out_->session_bytes.substr(out_->session_bytes.size() - 45),
              testing::kSentinelRecord + "\r\n");
}

TEST_F(ExampleLogTest, TransfersByHand) {
    const std::vector<std::string> expected = {
        TransferLine("2:280/5", "NODEDIFF.A21", 24000, 0, 1090),
        TransferLine("2:280/5", "00FF0012.REQ", 0, 0, 0),  // a request: name, no bytes
        TransferLine("2:280/5", "NODELIST.ZIP", 0, 30000, 1200),
        TransferLine("2:281/12", "SOFTDIST.LZH", 0, 0, 0),  // "(incomplete)"
        TransferLine("1:104/56", "FNEWS812.ZIP", 40960, 0, 1280),
        TransferLine("3:633/260", "NODELIST.A26", 300000, 0, 2500),
        TransferLine("3:633/260", "ECHOLIST.ARC", 0, 150000, 2500),
        TransferLine("2:282/3.1", "README.TXT", 0, 900, 450),
    };
    EXPECT_EQ(out_->transfers, expected);
}

TEST_F(ExampleLogTest, CostRowsAndCounts) {
    const std::string bar = "\xB3";
    EXPECT_EQ(out_->cost_rows[0], bar + NodeField("2:280/5") + "04 Jul 91   0:04:46" +
                                      std::string(8, ' ') + "0       1     6       $   1.50  " +
                                      bar);
    // 75:05 is 75 minutes; 30000 hundredths is the largest cost taken.
    EXPECT_EQ(out_->cost_rows[2].substr(42, 34), " 0      75     5       $ 300.00  " + bar);
    // Saturday's header has a one-digit day: its date text loses the comma.
    EXPECT_EQ(out_->cost_rows[3].substr(16, 20), "6 Jul 91    0:10:51 ");
    EXPECT_FLOAT_EQ(out_->state.TotalSessionCost, 1.5f + 7.2f + 300.0f + 0.45f + 0.95f);

    EXPECT_EQ(out_->state.LogDate, "Sat 6 Jul 91");
    EXPECT_EQ(out_->state.LastPlusTime, " 3:01:30");
    std::array<int64_t, kSpeedClasses> speeds{};
    for (int64_t speed : {2400, 14400, 9600, 4800, 1200, 19200}) {
        auto at = std::find(std::begin(kCallerSpeeds), std::end(kCallerSpeeds), speed);
        speeds[static_cast<size_t>(at - std::begin(kCallerSpeeds))] = 1;
    }
    EXPECT_EQ(out_->state.CallerSpeedCounts, speeds);
    EXPECT_EQ(out_->state.RejectedCallers, 1);
}

}  // namespace
}  // namespace zebu
