// The figures of a "Sent" or "Rcvd" line that come from its text alone: whether it moves mail,
// where its file's text begins, its bytes and rate. The reading thread takes them out ahead of
// the scan (ReadAheadLines), so that the scanner's thread, which decides what the line means in
// its session, mostly applies them. The seconds of a mail line and the test for an incomplete
// file are left to that thread, which keeps the two threads' shares of the scan even.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zebu {

struct TransferLineFigures {
    bool MailFile = false;      // a mail packet or bundle (IsMailFile)
    bool HasSemicolon = false;  // mail: in the line; an ordinary file: in its text
    bool HasBackslash = false;  // an ordinary file's text follows the last "\"
    size_t FileText = 0;        // where the text after the last "\" begins (0: the whole line)
    size_t FirstComma = std::string_view::npos;  // in the file's text, from where it begins
    size_t LastSemicolon = 0;                    // in the file's text, when it has one
    int64_t Bytes = 0;  // mail: after the last ";"; a file: after the last ";" of its text
    // Mail: after the last ","; a file: after the last "," of its text, the value of its whole
    // text when it has no comma.
    int64_t Rate = 0;
};

// The figures of a line that holds "Sent" or "Rcvd".
TransferLineFigures TakeTransferLineFigures(std::string_view line);

}  // namespace zebu
