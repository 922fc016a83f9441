// The logs as the start-time pre-pass reads them: as text files, line by line. A line is every
// byte up to the next CR; the CR and one LF right after it end it. An LF that does not follow a
// CR stays in the line, and so does a CR that comes right after such an LF. NUL bytes are
// dropped. A Ctrl-Z (0x1A) ends the log's text wherever it stands; a last line without a CR is
// a line all the same. Each log is cut on its own.
//
// These are the rules by which the program reads its own text files (LineReader with
// LineEnd::kText); the pre-pass takes the log's bytes as they arrive, in pieces of any size, so
// that it can read the logs in step with the scanner's reader, where LineReader reads a file. A line keeps at most kMaxTextLine bytes; the rest
// of a longer one is passed over.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zebu {

inline constexpr size_t kMaxTextLine = 1024 * 1024;

// Receives the text lines one by one; the view is valid for the call only.
class TextLineSink {
  public:
    virtual void TakeLine(std::string_view line) = 0;

  protected:
    ~TextLineSink() = default;
};

class TextLineCutter {
  public:
    explicit TextLineCutter(TextLineSink& sink) : sink_(sink) {}

    // The next bytes of the current log.
    void Take(std::string_view bytes);
    // The current log has ended: its last line, if it has one, is given; the next bytes are the
    // next log's.
    void EndOfLog();

  private:
    void Append(std::string_view bytes);
    void EndLine(std::string_view tail);

    TextLineSink& sink_;
    std::string line_;
    bool in_line_ = false;        // a line has begun and not ended
    bool after_lone_lf_ = false;  // the last byte taken into the line was an LF not after a CR
    bool at_line_end_lf_ = false; // the next byte may be the LF of the CR that ended a line
    bool text_ended_ = false;     // a Ctrl-Z was met: the rest of the log is not text
};

}  // namespace zebu
