// The state that the log scan builds up and leaves behind for the report: the open session and
// file tallies, the scanner's lines and flags, and the run-wide counts. Counters are 64-bit: a
// real log can pass the 16- and 32-bit widths of the original machine.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "scan/activity.h"

namespace zebu {

inline constexpr size_t kNodeIdWidth = 15;
inline constexpr size_t kFileNameWidth = 12;
inline constexpr int kSpeedClasses = 14;  // 1200 ... 28800, then Other

struct SessionTally {
    int64_t CallsOut = 0;
    int64_t Connects = 0;
    int64_t CallsIn = 0;
    int64_t MessageBytesOut = 0;
    int64_t MessageBytesIn = 0;
    int64_t TransferSecondsOut = 0;
    int64_t TransferSecondsIn = 0;
};

// The saturating sum of the seven counters: a record or a node group whose sum is 0 counts nothing.
int64_t SessionCounterSum(const SessionTally& tally);

struct FileTally {
    int64_t FileBytesOut = 0;
    int64_t FileBytesIn = 0;
    int64_t FileRate = 0;
};

// The figures of one mail line while it is handled: bytes, rate and seconds.
struct MailLineValues {
    int64_t Bytes = 0;
    int64_t Rate = 0;
    int64_t Seconds = 0;
};

struct ScannerState {
    std::string NodeId = "Unknown        ";      // always kNodeIdWidth characters
    std::string FileNameField = "Unknown     ";  // always kFileNameWidth characters
    SessionTally Session;
    FileTally File;
    MailLineValues SentMail;      // working values of a "Sent" mail line
    MailLineValues ReceivedMail;  // working values of a "Rcvd" mail line

    // Which work files hold records; they decide what is sorted, reported and deleted.
    bool SessionRecordsWritten = false;
    bool TransferRecordsWritten = false;
    bool UndialableRecordsWritten = false;
    bool CostRowsWritten = false;

    std::string CurrentLine;
    std::string PreviousLine;
    std::string LastPlusLine;
    std::string LastPlusTime;
    std::string LogDate;
    bool OutgoingCall = false;
    bool SessionClosed = false;
    bool NoResponsePending = false;
    int64_t ProgressCount = 0;

    std::array<std::string, 10> TextPieces{};  // elements 1 to 10 at [0] to [9]
    std::array<std::string, 2> CallPieces{};

    // Run-wide counts for the summary.
    float TotalSessionCost = 0.0f;
    std::array<int64_t, kSpeedClasses> CallerSpeedCounts{};  // 1200, 2400, ... 28800, Other
    int64_t RejectedCallers = 0;

    // Sessions, calls and bytes per day section and per hour, for the page and the data.
    ActivityTables Activity;
};

}  // namespace zebu
