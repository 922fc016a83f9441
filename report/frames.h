// The framed heading lines of the report in its two line styles, and the row border.
#pragma once

#include <string>
#include <string_view>

#include "settings/run_settings.h"
#include "text/text_file.h"

namespace zebu {

// Frame numbers: what each framed piece of the report is.
namespace frame {
inline constexpr int kPartOneHeading = 1;
inline constexpr int kClosing = 2;
inline constexpr int kPartTwoHeading = 3;
inline constexpr int kNoRecords = 4;
inline constexpr int kPartThreeHeading = 5;
inline constexpr int kNoCosts = 6;
inline constexpr int kPartFourHeading = 7;
inline constexpr int kPartFiveHeading = 8;
inline constexpr int kTotalsSeparator = 9;
}  // namespace frame

// Writes the lines of frame 1 to 9 in the given style, each as a whole line; any other number
// writes nothing.
void WriteFrame(int frame, TextWriter& file, BoxStyle style);

// How many lines frame 1 to 9 has; 0 for any other number.
int FrameLineCount(int frame);

}  // namespace zebu
