// The two interactive fields of the console: a fixed-width text line edited in place on the
// screen, and a one-letter yes/no answer. Both read one key at a time and report the key that
// ended them, so that the caller can act on Esc and on the other keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace zebu {

// What TextEntryField keeps from one call to the next, for its resume modes. The field's cells
// are addressed as in the PC's screen buffer: row by row, so a field that passes column 80
// goes on in the next row.
struct TextEntryState {
    bool Drawn = false;   // a field has been drawn since the program started
    int Row = 1;          // row of the last field
    int FirstColumn = 1;  // its first and last column (the last may lie past column 80)
    int LastColumn = 0;
    int Width = 0;
    int BufferOffset = 0;          // cell index of the first column: (row - 1) * 80 + column - 1
    uint8_t EditAttribute = 0x70;  // of the last fresh start
    bool UpperCase = false;        // of the last fresh start
    bool InsertMode = false;
    int EndColumn = 1;  // the column at which the last edit ended (resume mode 1)
};

// Key values on entry that resume the last field instead of drawing a fresh one.
inline constexpr int kResumeAtEndColumn = 1;
inline constexpr int kResumeAtGivenColumn = 2;

// Edits `text` in the field at (row, column), as wide as `text` is long. `key` selects the start
// on entry (kResumeAtEndColumn, kResumeAtGivenColumn, anything else: fresh start) and holds the
// key that ended the edit on exit. `used_length` receives the position of the last non-blank
// character (0 for an all-blank field) and `text` the field's characters read back from the
// screen, all of its width. A field of width 0 returns at once and changes nothing.
void TextEntryField(Console& console, TextEntryState& state, std::string& text, int& used_length,
                    int& key, bool numeric_only, bool upper_case, uint8_t exit_attribute,
                    uint8_t edit_attribute, int row, int column);

// Writes `prompt` at (row, column) and the first character of `answer` after it, then reads one
// key. `key` receives its code, a lower-case letter as its capital; Y or N (either case) becomes
// the answer's first character.
void YesNoField(Console& console, std::string& answer, std::string_view prompt, int& key,
                uint8_t prompt_attribute, uint8_t answer_attribute, int row, int column);

}  // namespace zebu
