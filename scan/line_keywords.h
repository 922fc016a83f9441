// Which of the scanner's keywords a log line contains, found in one pass over the line. The
// scanner then runs its tests, in their order, on the answer instead of searching the line once
// for every keyword.
#pragma once

#include <cstdint>
#include <string_view>

namespace zebu {

// One bit per keyword. The first three are searched anywhere in the line, "Session handshake
// failure" from column 12, all others from column 13 (at that column or to its right).
enum Keyword : uint32_t {
    kDashes = 1u << 0,               // "---"
    kPlus = 1u << 1,                 // "+"
    kDollar = 1u << 2,               // "$"
    kInsufficientDisk = 1u << 3,     // "Insufficient disk space for"
    kUndialableNode = 1u << 4,       // "Undialable node"
    kTo = 1u << 5,                   // "To"
    kRing = 1u << 6,                 // "RING"
    kBusy = 1u << 7,                 // "BUSY"
    kNoDial = 1u << 8,               // "NO DIAL"
    kNoCarrier = 1u << 9,            // "NO CARRIER"
    kUsingFido = 1u << 10,           // "Using: Fido"
    kSent = 1u << 11,                // "Sent"
    kCalling = 1u << 12,             // "Calling"
    kRcvd = 1u << 13,                // "Rcvd"
    kMailCompleted = 1u << 14,       // "Mail transfer completed"
    kUnableToComplete = 1u << 15,    // "Unable to complete mail transfer"
    kMailReceived = 1u << 16,        // "Mail received,"
    kConnect = 1u << 17,             // "CONNECT"
    kSendingText = 1u << 18,         // "Sending text in"
    kIncomingCall = 1u << 19,        // "Incoming call at"
    kUnableToInitiate = 1u << 20,    // "Unable to initiate transfer"
    kHandshakeFailure = 1u << 21,    // "Session handshake failure", from column 12
    kCarrierLost = 1u << 22,         // "Carrier lost"
    kRejectingHuman = 1u << 23,      // "Rejecting human caller"
    kNoResponse = 1u << 24,          // "No response from remote system"
    kTimeoutHello = 1u << 25,        // "Timeout waiting for hello packet"
    kUnexpectedPassword = 1u << 26,  // "Unexpected password"
    kFrom = 1u << 27,                // "From"
};

struct KeywordEntry {
    Keyword bit;
    std::string_view text;
    size_t from_column;  // 1 for the marks searched anywhere
};

inline constexpr KeywordEntry kKeywords[] = {
    {kDashes, "---", 1},
    {kPlus, "+", 1},
    {kDollar, "$", 1},
    {kInsufficientDisk, "Insufficient disk space for", 13},
    {kUndialableNode, "Undialable node", 13},
    {kTo, "To", 13},
    {kRing, "RING", 13},
    {kBusy, "BUSY", 13},
    {kNoDial, "NO DIAL", 13},
    {kNoCarrier, "NO CARRIER", 13},
    {kUsingFido, "Using: Fido", 13},
    {kSent, "Sent", 13},
    {kCalling, "Calling", 13},
    {kRcvd, "Rcvd", 13},
    {kMailCompleted, "Mail transfer completed", 13},
    {kUnableToComplete, "Unable to complete mail transfer", 13},
    {kMailReceived, "Mail received,", 13},
    {kConnect, "CONNECT", 13},
    {kSendingText, "Sending text in", 13},
    {kIncomingCall, "Incoming call at", 13},
    {kUnableToInitiate, "Unable to initiate transfer", 13},
    {kHandshakeFailure, "Session handshake failure", 12},
    {kCarrierLost, "Carrier lost", 13},
    {kRejectingHuman, "Rejecting human caller", 13},
    {kNoResponse, "No response from remote system", 13},
    {kTimeoutHello, "Timeout waiting for hello packet", 13},
    {kUnexpectedPassword, "Unexpected password", 13},
    {kFrom, "From", 13},
};

// The ways of searching, all with the same answer: byte by byte, or 16, 32 or 64 positions at a
// time with vector instructions.
enum class KeywordSearch { Portable, Ssse3, Avx2, Avx512 };

// Whether this processor can use `search`.
bool KeywordSearchAvailable(KeywordSearch search);

// The set of keywords that `line` contains, each from its column, found with `search` (which
// must be available).
uint32_t FindKeywordsWith(KeywordSearch search, std::string_view line);

// The same with the fastest search this processor has.
uint32_t FindKeywords(std::string_view line);

}  // namespace zebu
