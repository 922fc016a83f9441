/*
 * Edits a fixed-width text field in place in the screen buffer and then reads the result back from
 * the screen. FieldCells turns field columns into linear cell offsets laid out row by row, so a
 * field can run on into the next row; the drawing, deleting and gap-opening helpers all work
 * through it. TextEntryField either starts fresh from its text or resumes the field recorded in
 * TextEntryState, then reads keys until one of them sets an ending key. After that it stores the
 * cursor column for a later resume, copies the field's characters into `text`, and repaints the
 * field in the exit attribute. YesNoField shows a prompt with a one-letter answer and reads a
 * single key.
 */
#include "console/entry_field.h"

#include <algorithm>

namespace zebu {

namespace {

constexpr int kScreenCells = kScreenRows * kScreenColumns;

// The field's cells in the screen buffer; cells past the end of the screen read as blanks and
// take no writes.
class FieldCells {
  public:
    FieldCells(Screen& screen, const TextEntryState& state) : screen_(screen), state_(state) {}

    // With 80 columns, a field at row 11, column 18 has BufferOffset 10*80+17 = 817, and its first
    // column maps to 817.
    int Offset(int column) const { return state_.BufferOffset + (column - state_.FirstColumn); }
    Cell Get(int column) const {
        int offset = Offset(column);
        if (offset < 0 || offset >= kScreenCells) return Cell{};
        // Offset 817 gives row 817/80+1 = 11 and column 817%80+1 = 18.
        return screen_.At(offset / kScreenColumns + 1, offset % kScreenColumns + 1);
    }
    void Set(int column, Cell cell) {
        int offset = Offset(column);
        if (offset < 0 || offset >= kScreenCells) return;
        screen_.Put(offset / kScreenColumns + 1, offset % kScreenColumns + 1, cell);
    }
    void SetCharacter(int column, uint8_t character) {
        // Read, change and write back, so setting only the character keeps the cell's attribute
        // (and the reverse in SetAttribute).
        Cell cell = Get(column);
        cell.character = character;
        Set(column, cell);
    }
    void SetAttribute(int column, uint8_t attribute) {
        Cell cell = Get(column);
        cell.attribute = attribute;
        Set(column, cell);
    }
    void PlaceCursor(int column) {
        // The clamp keeps the cursor on the screen even when the column lies past the last cell.
        int offset = std::clamp(Offset(column), 0, kScreenCells - 1);
        screen_.MoveCursor(offset / kScreenColumns + 1, offset % kScreenColumns + 1);
    }

  private:
    Screen& screen_;
    const TextEntryState& state_;
};

uint8_t UpperCased(uint8_t c, bool upper_case) {
    // Only ASCII a to z are converted; bytes from 128 up are left unchanged.
    return upper_case && c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

bool IsNumericCharacter(int c) {
    // Space is not accepted, so a blank typed into a numeric field is dropped.
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'E' || c == 'e';
}

void DrawText(FieldCells& cells, const TextEntryState& state, std::string_view text) {
    for (int i = 0; i < state.Width; ++i) {
        // Text shorter than the field is padded with blanks. The upper-case rule applies to drawn
        // text too, not only to typed keys.
        auto c = i < static_cast<int>(text.size()) ? static_cast<uint8_t>(text[i]) : uint8_t{' '};
        cells.Set(state.FirstColumn + i, Cell{UpperCased(c, state.UpperCase), state.EditAttribute});
    }
}

// The column after the last non-blank character, held to the field.
int EndOfText(const FieldCells& cells, const TextEntryState& state) {
    for (int column = state.LastColumn; column >= state.FirstColumn; --column) {
        // The min keeps the result inside the field: for "AB   " starting at column 18 the result
        // is 20, but for a full field it is LastColumn, not one past it.
        if (cells.Get(column).character != ' ') return std::min(column + 1, state.LastColumn);
    }
    return state.FirstColumn;
}

// Del at `column`: the cells right of it move one left with their attributes, and the last
// column becomes a blank.
void DeleteAt(FieldCells& cells, const TextEntryState& state, int column) {
    // This copies from left to right, so each cell is read before it is overwritten; attributes
    // move along with the characters.
    for (int c = column; c < state.LastColumn; ++c) cells.Set(c, cells.Get(c + 1));
    cells.SetCharacter(state.LastColumn, ' ');
}

// Insert mode: the characters from `column` to the second-last column move one right; the
// character on the last column is lost.
void OpenGapAt(FieldCells& cells, const TextEntryState& state, int column) {
    // This copies from right to left so that no character is overwritten before it has moved; only
    // characters move, and attributes stay in place.
    for (int c = state.LastColumn; c > column; --c)
        cells.SetCharacter(c, cells.Get(c - 1).character);
}

// Shows the screen and reads a key; when the terminal asks for it meanwhile (a resize, a continue
// after Ctrl-Z), the screen is shown again, whole, and the wait goes on.
int ReadKeyShown(Console& console) {
    for (;;) {
        console.Present();
        // With no key source, Esc is returned, which ends any field.
        int k = console.keys != nullptr ? console.keys->ReadKey() : key::kEsc;
        if (k != key::kRedraw) return k;
    }
}

// Draws a fresh field and makes it the kept one. False for a field of width 0.
bool StartFresh(Console& console, TextEntryState& state, const std::string& text, bool upper_case,
                uint8_t edit_attribute, int row, int column) {
    int width = static_cast<int>(text.size());
    if (width == 0) return false;
    // A fresh start takes insert mode from the cursor's current height; a resume keeps whatever
    // mode is stored in the state.
    state.InsertMode = console.screen.GetCursorShape().IsTall();
    state.Drawn = true;
    state.Row = row;
    state.FirstColumn = column;
    state.LastColumn = column + width - 1;
    state.Width = width;
    state.BufferOffset = (row - 1) * kScreenColumns + (column - 1);
    state.EditAttribute = edit_attribute;
    state.UpperCase = upper_case;
    FieldCells cells(console.screen, state);
    DrawText(cells, state, text);
    // EndColumn is reset, so a later resume at the end column starts at the first column until an
    // edit ends.
    state.EndColumn = state.FirstColumn;
    return true;
}

}  // namespace

void TextEntryField(Console& console, TextEntryState& state, std::string& text, int& used_length,
                    int& key, bool numeric_only, bool upper_case, uint8_t exit_attribute,
                    uint8_t edit_attribute, int row, int column) {
    Screen& screen = console.screen;
    const CursorShape shape_at_entry = screen.GetCursorShape();
    const std::string text_at_entry = text;
    // A resume needs an earlier field; otherwise the call starts fresh with `text` even when `key`
    // asks for a resume.
    bool resume = (key == kResumeAtEndColumn || key == kResumeAtGivenColumn) && state.Drawn;
    int cursor = 0;
    if (resume) {
        // On a resume the `text` argument and `row` are not used: the field is whatever the screen
        // already shows, and only `column` is used, clamped into the field.
        cursor = key == kResumeAtEndColumn
                     ? state.EndColumn
                     : std::clamp(column, state.FirstColumn, state.LastColumn);
        FieldCells cells(screen, state);
        // Only the cells get this call's edit attribute; state.EditAttribute keeps the one from
        // the last fresh start, which Alt-C and Alt-R use.
        for (int c = state.FirstColumn; c <= state.LastColumn; ++c)
            cells.SetAttribute(c, edit_attribute);
    } else {
        // A width-0 field returns before key, used_length or text is touched.
        if (!StartFresh(console, state, text, upper_case, edit_attribute, row, column)) return;
        cursor = state.FirstColumn;
    }
    // FieldCells holds a reference to the state, so it sees the fresh start's values and later
    // changes such as InsertMode.
    FieldCells cells(screen, state);

    int ending_key = 0;
    while (ending_key == 0) {
        // The shape is set again on every pass, so an Ins toggle shows before the next key is
        // read.
        screen.SetCursorShape(state.InsertMode ? kHalfBlockCursor : kUnderlineCursor);
        screen.SetCursorVisible(true);
        cells.PlaceCursor(cursor);
        int k = ReadKeyShown(console);
        // Backspace is tested before the control-code range, so on any column but the first it
        // edits instead of ending the field.
        if (k == key::kBackspace) {
            if (cursor == state.FirstColumn) {
                ending_key = k;
            } else {
                --cursor;
                DeleteAt(cells, state, cursor);
            }
        } else if (k >= 1 && k <= 31) {
            ending_key = k;
        } else if (k == key::kLeft) {
            if (cursor == state.FirstColumn)
                ending_key = k;
            else
                --cursor;
        } else if (k == key::kRight) {
            if (cursor == state.LastColumn)
                ending_key = k;
            else
                ++cursor;
        } else if (k == key::kHome) {
            cursor = state.FirstColumn;
        } else if (k == key::kEnd) {
            cursor = EndOfText(cells, state);
        } else if (k == key::kDel) {
            DeleteAt(cells, state, cursor);
        } else if (k == key::kIns) {
            state.InsertMode = !state.InsertMode;
        } else if (k == key::kAltC) {
            for (int c = state.FirstColumn; c <= state.LastColumn; ++c) {
                cells.Set(c, Cell{' ', state.EditAttribute});
            }
            cursor = state.FirstColumn;
        } else if (k == key::kAltR) {
            DrawText(cells, state, text_at_entry);
        } else if (k < 0) {
            ending_key = k;
        } else if (k >= 32 && k <= 255) {
            // A filtered character is dropped; `continue` goes back and reads the next key.
            if (numeric_only && !IsNumericCharacter(k)) continue;
            auto c = UpperCased(static_cast<uint8_t>(k), state.UpperCase);
            if (state.InsertMode) OpenGapAt(cells, state, cursor);
            cells.SetCharacter(cursor, c);
            // A character typed on the last column ends the field, with the character (after
            // upper-casing) as the key, and the cursor stays on that column.
            if (cursor == state.LastColumn)
                ending_key = c;
            else
                ++cursor;
        }
        // Anything else (0, or a code above 255) is no key: ignored.
    }

    // This is recorded for a later kResumeAtEndColumn call.
    state.EndColumn = cursor;
    key = ending_key;
    used_length = 0;
    for (int c = state.LastColumn; c >= state.FirstColumn; --c) {
        if (cells.Get(c).character != ' ') {
            used_length = c - state.FirstColumn + 1;
            break;
        }
    }
    // The text is read back at the field's full width from the screen, so every edit made on the
    // screen, Alt-R included, reaches the caller.
    text.assign(static_cast<size_t>(state.Width), ' ');
    for (int i = 0; i < state.Width; ++i) {
        text[static_cast<size_t>(i)] =
            static_cast<char>(cells.Get(state.FirstColumn + i).character);
    }
    for (int c = state.FirstColumn; c <= state.LastColumn; ++c)
        cells.SetAttribute(c, exit_attribute);
    screen.SetCursorShape(shape_at_entry);
    console.Present();
}

void YesNoField(Console& console, std::string& answer, std::string_view prompt, int& key,
                uint8_t prompt_attribute, uint8_t answer_attribute, int row, int column) {
    Screen& screen = console.screen;
    const CursorShape shape_at_entry = screen.GetCursorShape();
    for (size_t i = 0; i < prompt.size(); ++i) {
        screen.Put(row, column + static_cast<int>(i),
                   Cell{static_cast<uint8_t>(prompt[i]), prompt_attribute});
    }
    // A blank is added so that answer[0] exists to show and to replace.
    if (answer.empty()) answer.push_back(' ');
    const int answer_column = column + static_cast<int>(prompt.size());
    screen.SetCursorShape(kUnderlineCursor);
    screen.SetCursorVisible(true);
    screen.MoveCursor(row, answer_column);
    screen.Put(row, answer_column, Cell{static_cast<uint8_t>(answer[0]), answer_attribute});

    int k = ReadKeyShown(console);
    // Only codes 1 to 255 are upper-cased; negative codes are reported unchanged.
    if (k > 0 && k <= 255) {
        k = UpperCased(static_cast<uint8_t>(k), true);
        // Any other key leaves the answer as it is but is still reported in `key`.
        if (k == 'Y' || k == 'N') answer[0] = static_cast<char>(k);
    }
    key = k;

    // The answer is repainted in the prompt's attribute, which marks the end of the wait.
    screen.Put(row, answer_column, Cell{static_cast<uint8_t>(answer[0]), prompt_attribute});
    screen.SetCursorShape(shape_at_entry);
    console.Present();
}

}  // namespace zebu
