/*
 * Cuts each log's bytes into text lines as they arrive in pieces of any size. The cutter's flags
 * carry across piece boundaries whether a line is open, whether the last byte was a lone LF,
 * whether an LF may still belong to the CR before it, and whether a Ctrl-Z ended the text. Take
 * finds each special byte, keeps the run before it and acts on the byte; EndOfLog gives the open
 * line and resets every flag for the next log.
 */
#include "input/text_lines.h"

#include <algorithm>

#include "text/line_reader.h"

namespace zebu {

namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr char kCtrlZ = '\x1A';

// The index of the first byte from `from` on that ends a line or needs a decision of its own.
size_t FindSpecial(std::string_view bytes, size_t from) {
    while (from < bytes.size() && !IsSpecialInTextLine(bytes[from])) ++from;
    return from;
}

}  // namespace

void TextLineCutter::Append(std::string_view bytes) {
    // Room is what is left under kMaxTextLine, and min keeps the subtraction from going below
    // zero: a full line gets room 0, so the rest of it is dropped.
    const size_t room = kMaxTextLine - std::min(line_.size(), kMaxTextLine);
    line_.append(bytes.substr(0, room));
}

// Ends the line with `tail`, the bytes of it not yet appended.
void TextLineCutter::EndLine(std::string_view tail) {
    in_line_ = false;
    after_lone_lf_ = false;
    // When nothing was buffered, the tail goes to the sink straight from the input view, with no
    // copy, cut to kMaxTextLine.
    if (line_.empty()) {
        sink_.TakeLine(tail.substr(0, kMaxTextLine));
        return;
    }
    Append(tail);
    sink_.TakeLine(line_);
    line_.clear();
}

void TextLineCutter::Take(std::string_view bytes) {
    size_t at = 0;
    while (at < bytes.size() && !text_ended_) {
        // The CR may have been the last byte of the previous piece, so the check for its LF
        // carries over between calls.
        if (at_line_end_lf_) {
            at_line_end_lf_ = false;
            if (bytes[at] == kLf) {
                ++at;
                continue;
            }
        }
        // This comes before in_line_ is set, so a Ctrl-Z at a line's start gives no empty line:
        // "a\r\n\x1A" gives only "a".
        if (bytes[at] == kCtrlZ) {
            if (in_line_) EndLine({});
            text_ended_ = true;
            return;
        }
        in_line_ = true;
        const size_t special = FindSpecial(bytes, at);
        const std::string_view run = bytes.substr(at, special - at);
        // The piece holds no special byte, so the run is kept and the line stays open for the next
        // piece.
        if (special == bytes.size()) {
            Append(run);
            if (!run.empty()) after_lone_lf_ = false;
            return;
        }
        at = special + 1;
        switch (bytes[special]) {
            case kCr:
                // In "a\n\rb", the CR right after the lone LF has an empty run, so it is kept in
                // the line rather than ending it.
                if (run.empty() && after_lone_lf_) {
                    Append("\r");
                    after_lone_lf_ = false;
                } else {
                    EndLine(run);
                    at_line_end_lf_ = true;
                }
                break;
            case kLf:
                Append(run);
                Append("\n");
                after_lone_lf_ = true;
                break;
            case kCtrlZ:
                EndLine(run);
                text_ended_ = true;
                return;
            default:  // NUL, dropped, with the NULs right after it
                Append(run);
                after_lone_lf_ = false;
                while (at < bytes.size() && bytes[at] == '\0') ++at;
                break;
        }
    }
}

void TextLineCutter::EndOfLog() {
    if (in_line_ && !text_ended_) EndLine({});
    line_.clear();
    in_line_ = false;
    after_lone_lf_ = false;
    // Cleared so that a CR at this log's end does not take the next log's first LF.
    at_line_end_lf_ = false;
    text_ended_ = false;
}

}  // namespace zebu
