/*
 * Holds every framed heading, closing line, empty-part row and separator of the report as pairs of
 * a UTF-8 box-drawing line and a plain ASCII line of the same width, indexed by frame numbers 1 to
 * 9. FrameLines builds the table on first use, and HighAsciiFrame converts its UTF-8 side to code
 * page 437 strings once, on its own first use, so later writes only copy stored bytes. WriteFrame
 * and FrameLineCount are the public ways in, and both turn away numbers outside 1 to 9 before any
 * table is indexed.
 */
#include "report/frames.h"

#include <array>
#include <vector>

#include "console/cp437.h"

namespace zebu {

namespace {

// One line of a frame: its high-ASCII form (written here as UTF-8 glyphs) and its plain form.
struct FrameLine {
    // The line as box-drawing glyphs in UTF-8; it is never written as is, but converted by
    // Utf8ToCp437 in HighAsciiFrame into one byte per glyph.
    const char* high;
    // The same line in ASCII with the same number of characters, written unchanged for
    // BoxStyle::Plain; junctions become '+' and shading becomes 'x'.
    const char* plain;
};

// Top border shared by the Part II, III and IV headings (frames 3, 5 and 7), whose titles sit in
// boxes of the same width.
const char* const kWideTop =
    "┌───────────────────┬──────────────────────────────────┬───────────────────┐";
const char* const kWideTopPlain =
    "+-------------------+----------------------------------+-------------------+";

// Returns the stored pairs of one frame; frame must be 0 to 9, since the array has ten entries and
// is indexed without a check, and entry 0 is left empty so that a frame number is also its index.
const std::vector<FrameLine>& FrameLines(int frame) {
    // Built once on first call; each inner vector holds one frame's lines in writing order. The
    // plain form of frame 2 starts with '>' where every other plain border starts with '+', so it
    // can be told from them by its first character.
    static const std::array<std::vector<FrameLine>, 10> frames = {{
        {},
        {
            // 1: Part I heading
            {"┌──────────────────┬────────────────────────────────────┬──────────────────┐",
             "+------------------+------------------------------------+------------------+"},
            {"│░░░░░░░░░░░░░░░░░░│ Part I - Message Transfers & Calls │░░░░░░░░░░░░░░░░░░│",
             "|xxxxxxxxxxxxxxxxxx| Part I - Message Transfers & Calls |xxxxxxxxxxxxxxxxxx|"},
            {"╞══════════════╤═══╧════════════════╤═══════════════════╧═════╤══════╤═════╡",
             "+==============+===+================+=========================+======+=====+"},
            {"│Zone:Net/Node │   Telephone Calls  │       Message Bytes     │  CPS │ Tran│",
             "|Zone:Net/Node |   Telephone Calls  |       Message Bytes     |  CPS | Tran|"},
            {"│    Number    │ Out │ Connect │ In │ Outgoing   │  Incoming  │  Avg │  Min│",
             "|    Number    | Out | Connect | In | Outgoing   |  Incoming  |  Avg |  Min|"},
            {"╞══════════════╧═════╧═════════╧════╧════════════╧════════════╧══════╧═════╡",
             "+==============+=====+=========+====+============+============+======+=====+"},
        },
        {
            // 2: closing line of Parts I to IV
            {"╘══════════════════════════════════════════════════════════════════════════╛",
             ">==========================================================================+"},
        },
        {
            // 3: Part II heading
            {kWideTop, kWideTopPlain},
            {"│░░░░░░░░░░░░░░░░░░░│ PART II - Network File Transfers │░░░░░░░░░░░░░░░░░░░│",
             "|xxxxxxxxxxxxxxxxxxx| PART II - Network File Transfers |xxxxxxxxxxxxxxxxxxx|"},
            {"╞══════════════╤════╧═══════════════╤══════════════════╧══════╤══════╤═════╡",
             "+==============+====+===============+==================+======+======+=====+"},
            {"│Zone:Net/Node │                    │       File Bytes        │  CPS │ Tran│",
             "|Zone:Net/Node |                    |       File Bytes        |  CPS | Tran|"},
            {"│    Number    │     File Names     │ Outgoing   │  Incoming  │ Rate │  Min│",
             "|    Number    |     File Names     | Outgoing   |  Incoming  | Rate |  Min|"},
            {"╞══════════════╧════════════════════╧════════════╧════════════╧══════╧═════╡",
             "+==============+====================+============+============+======+=====+"},
        },
        {
            // 4: empty-part row
            {"│                  No records to process for this report.                  │",
             "|                  No records to process for this report.                  |"},
        },
        {
            // 5: Part III heading
            {kWideTop, kWideTopPlain},
            {"│░░░░░░░░░░░░░░░░░░░│ PART III - Network Session Costs │░░░░░░░░░░░░░░░░░░░│",
             "|xxxxxxxxxxxxxxxxxxx| PART III - Network Session Costs |xxxxxxxxxxxxxxxxxxx|"},
            {"╞══════════════╤════╧═══════════════╤══════════════════╧══════╤════════════╡",
             "+==============+====+===============+==================+======+============+"},
            {"│Zone:Net/Node │     Logged At      │       Session Time      │    Cost    │",
             "|Zone:Net/Node |     Logged At      |       Session Time      |    Cost    |"},
            {"│    Number    │  Date   │   Time   │     Hrs │ Mins │ Secs   │            │",
             "|    Number    |  Date   |   Time   |     Hrs | Mins | Secs   |            |"},
            {"╞══════════════╧═════════╧══════════╧═════════╧══════╧════════╧════════════╡",
             "+==============+=========+==========+=========+======+========+============+"},
        },
        {
            // 6: no-costs row
            {"│          No Network Session Costs recorded for the period covered.       │",
             "|          No Network Session Costs recorded for the period covered.       |"},
        },
        {
            // 7: Part IV heading
            {kWideTop, kWideTopPlain},
            {"│░░░░░░░░░░░░░░░░░░░│    PART IV - Undialable Nodes    │░░░░░░░░░░░░░░░░░░░│",
             "|xxxxxxxxxxxxxxxxxxx|    PART IV - Undialable Nodes    |xxxxxxxxxxxxxxxxxxx|"},
            {"╞═══════════════════╧══════════════════════════════════╧═══════════════════╡",
             "+===================+==================================+===================+"},
        },
        {
            // 8: Part V heading
            {"┌──────────────────────────┬────────────────────┬──────────────────────────┐",
             "+--------------------------+--------------------+--------------------------+"},
            {"│░░░░░░░░░░░░░░░░░░░░░░░░░░│ PART  V - SUMMARY  │░░░░░░░░░░░░░░░░░░░░░░░░░░│",
             "|xxxxxxxxxxxxxxxxxxxxxxxxxx| PART  V - SUMMARY  |xxxxxxxxxxxxxxxxxxxxxxxxxx|"},
            {"╞══════════════════════════╧════╤═══════════════╧══════════════════════════╡",
             "+==========================+====================+==========================+"},
        },
        {
            // 9: separator above a TOTALS row
            {"├──────────────────────────────────────────────────────────────────────────┤",
             "+--------------------------------------------------------------------------+"},
        },
    }};
    return frames[static_cast<size_t>(frame)];
}

// The frames in code page 437 bytes, converted once.
const std::vector<std::string>& HighAsciiFrame(int frame) {
    // The lambda runs only on the first call, and a function-local static is initialized once even
    // with concurrent callers, so each frame is converted a single time.
    static const std::array<std::vector<std::string>, 10> converted = [] {
        std::array<std::vector<std::string>, 10> all;
        // Starting at 1 leaves entry 0 empty, the same layout as FrameLines, so converted[frame]
        // lines up with FrameLines(frame).
        for (int f = 1; f <= 9; ++f) {
            for (const FrameLine& line : FrameLines(f)) all[f].push_back(Utf8ToCp437(line.high));
        }
        return all;
    }();
    return converted[static_cast<size_t>(frame)];
}

}  // namespace

int FrameLineCount(int frame) {
    // The count comes from the pair table, so it is the same in both styles; frame 7, the Part IV
    // heading, gives 3 and frame 10 gives 0.
    if (frame < 1 || frame > 9) return 0;
    return static_cast<int>(FrameLines(frame).size());
}

void WriteFrame(int frame, TextWriter& file, BoxStyle style) {
    if (frame < 1 || frame > 9) return;
    // Plain lines are ASCII already and go out straight from the literals; any other style takes
    // the converted code page 437 strings.
    if (style == BoxStyle::Plain) {
        for (const FrameLine& line : FrameLines(frame)) file.WriteLine(line.plain);
    } else {
        for (const std::string& line : HighAsciiFrame(frame)) file.WriteLine(line);
    }
}

}  // namespace zebu
