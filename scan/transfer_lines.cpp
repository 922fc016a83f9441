/*
 * Applies the figures already taken from a Sent or Rcvd line to the scan state. A mail packet or
 * bundle adds its bytes, and its bytes over rate rounded to seconds, to the open session's tally.
 * An ordinary file named after a backslash sets the file tally, writes one transfer record and
 * then resets the tally. TransferVariant::BeforeConnect changes three rules: a sent file with no
 * comma gets rate 0, a .REQ name is stored, and a received file marked (incomplete) is listed with
 * 0 bytes. RoundedQuotient rounds to nearest with ties to even and saturates at the int64 limits.
 */
#include "scan/transfer_lines.h"

#include <limits>

#include "text/format.h"

namespace zebu {

namespace {

enum class Direction { Sent, Received };

// A mail packet or bundle adds its bytes and seconds to the open session.
void AddMailLine(ScannerState& state, const TransferLineFigures& figures, Direction direction) {
    // Without a semicolon there are no figures. The tally is untouched, and the working values
    // keep whatever the previous mail line left.
    if (!figures.HasSemicolon) return;
    bool sent = direction == Direction::Sent;
    MailLineValues& values = sent ? state.SentMail : state.ReceivedMail;
    int64_t& bytes = sent ? state.Session.MessageBytesOut : state.Session.MessageBytesIn;
    int64_t& seconds = sent ? state.Session.TransferSecondsOut : state.Session.TransferSecondsIn;

    values.Bytes = figures.Bytes;
    bytes = SaturatingAdd(bytes, values.Bytes);
    values.Rate = figures.Rate;
    // With rate 0, no seconds are added and values.Seconds keeps its old value. With 4096 bytes at
    // 1200 cps the result is 3 seconds.
    if (values.Rate != 0) {
        values.Seconds = RoundedQuotient(values.Bytes, values.Rate);
        seconds = SaturatingAdd(seconds, values.Seconds);
    }
}

// The common course of an ordinary file line. Writes the transfer record and resets the file
// tally.
void RecordOrdinaryFile(ScannerState& state, const RunSettings& settings, WorkFiles& files,
                        std::string_view line, const TransferLineFigures& figures,
                        Direction direction, bool rate_zero_without_comma, bool request_rule) {
    const std::string_view file_text = line.substr(figures.FileText);
    // The .REQ name is stored from the whole file text. When the text also has a semicolon, the
    // name stored at 498 replaces it.
    if (request_rule && file_text.size() >= 4 && file_text.substr(file_text.size() - 4) == ".REQ") {
        StoreFileName(state, file_text);
    }
    // Before a connect, a file text without a comma gets rate 0, although figures.Rate then holds
    // the value of the whole text.
    const bool rate_zero = rate_zero_without_comma && figures.FirstComma == std::string_view::npos;
    state.File.FileRate = rate_zero ? 0 : figures.Rate;
    int64_t& bytes =
        direction == Direction::Sent ? state.File.FileBytesOut : state.File.FileBytesIn;
    if (figures.HasSemicolon) {
        bytes = figures.Bytes;
        StoreFileName(state, file_text.substr(0, figures.LastSemicolon));
    } else {
        bytes = 0;
    }
    WriteTransferRecord(state, settings, files);
    ResetFileTally(state);
}

// A received file marked "(incomplete)": listed with 0 bytes and rate 0 when it has a name.
void RecordIncompleteFile(ScannerState& state, const RunSettings& settings, WorkFiles& files,
                          std::string_view line, const TransferLineFigures& figures) {
    state.File.FileRate = 0;
    state.File.FileBytesIn = 0;
    // Without a comma there is no name, so no record is written. Bytes and rate are zeroed, but
    // the tally is not reset.
    if (figures.FirstComma == std::string_view::npos) return;
    // FirstComma counts from the start of the file text, so it serves here as the length of the
    // name.
    StoreFileName(state, line.substr(figures.FileText, figures.FirstComma));
    WriteTransferRecord(state, settings, files);
    ResetFileTally(state);
}

}  // namespace

// Rounds b / r to the nearest integer, with ties going to the even quotient; a zero divisor gives
// 0. For example, 7 / 2 ties at 3 and goes to 4, 5 / 2 ties at 2 and stays 2, and 4096 / 1200
// leaves remainder 496, which is less than 704, so the result is 3.
int64_t RoundedQuotient(int64_t b, int64_t r) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    if (r == 0) return 0;
    // Negating kMin, and dividing kMin by -1, would overflow int64, so those inputs take the
    // 128-bit path.
    if (b != kMin && r != kMin && r != -1) {  // the usual case, in 64 bits without overflow
        int64_t quotient = b / r;
        int64_t remainder = b % r;
        int64_t half_left = remainder < 0 ? -remainder : remainder;
        int64_t divisor = r < 0 ? -r : r;
        // Compare the remainder with the half divisor as remainder against divisor - remainder.
        if (half_left > divisor - half_left ||
            (half_left == divisor - half_left && (quotient & 1) != 0)) {
            // Division truncates toward zero, so rounding up steps one further away from zero,
            // toward the sign of the exact quotient.
            quotient += (b < 0) != (r < 0) ? -1 : 1;
        }
        return quotient;
    }
    // 128-bit arithmetic holds every intermediate value. Only kMin / -1, which is 2^63, goes past
    // int64, and it is clamped to max at 542.
    __int128 quotient = static_cast<__int128>(b) / r;
    __int128 remainder = static_cast<__int128>(b) % r;
    __int128 twice = remainder < 0 ? -2 * remainder : 2 * remainder;
    __int128 divisor = r < 0 ? -static_cast<__int128>(r) : r;
    bool exact_sign_negative = (b < 0) != (r < 0);
    if (twice > divisor || (twice == divisor && (quotient & 1) != 0)) {
        quotient += exact_sign_negative ? -1 : 1;
    }
    if (quotient > std::numeric_limits<int64_t>::max()) return std::numeric_limits<int64_t>::max();
    if (quotient < std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(quotient);
}

// Returns true only when the line is a sent ordinary file handled before a connect. Mail lines,
// and lines without a backslash, give false.
bool HandleSentLine(ScannerState& state, const RunSettings& settings, WorkFiles& files,
                    std::string_view line, const TransferLineFigures& figures,
                    TransferVariant variant) {
    if (figures.MailFile) {
        AddMailLine(state, figures, Direction::Sent);
        return false;
    }
    if (!figures.HasBackslash) return false;
    bool before_connect = variant == TransferVariant::BeforeConnect;
    RecordOrdinaryFile(state, settings, files, line, figures, Direction::Sent,
                       /*rate_zero_without_comma=*/before_connect, /*request_rule=*/before_connect);
    return before_connect;
}

void HandleRcvdLine(ScannerState& state, const RunSettings& settings, WorkFiles& files,
                    std::string_view line, const TransferLineFigures& figures,
                    TransferVariant variant) {
    if (figures.MailFile) {
        AddMailLine(state, figures, Direction::Received);
        return;
    }
    // The incomplete test comes before the backslash test, so a marked line without a backslash
    // can still be listed, with its name counted from the start of the line.
    if (variant == TransferVariant::BeforeConnect &&
        line.find("(incomplete)") != std::string_view::npos) {
        RecordIncompleteFile(state, settings, files, line, figures);
        return;
    }
    if (!figures.HasBackslash) return;
    RecordOrdinaryFile(state, settings, files, line, figures, Direction::Received,
                       /*rate_zero_without_comma=*/false, /*request_rule=*/false);
}

}  // namespace zebu
