// The 80 x 25 PC text screen as a model in memory: cells of a code page 437 character and an
// attribute byte, a cursor with its shape, the current colours and a scrolling region. Every
// screen operation of the programs works on this model; tests read it back, and a
// TerminalMirror shows it on a real terminal. The report viewer alone gives the model the size of
// the terminal it lists on; every other screen is 80 x 25.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zebu {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
// The largest model: a terminal may report any size up to 65535 x 65535.
inline constexpr int kLargestScreenRows = 1000;
inline constexpr int kLargestScreenColumns = 1000;

// A PC attribute byte: background in the high four bits, foreground in the low four.
constexpr uint8_t MakeAttribute(int foreground, int background) {
    return static_cast<uint8_t>(((background & 0x07) << 4) | (foreground & 0x0F));
}

struct Cell {
    uint8_t character = ' ';
    uint8_t attribute = 0x07;
    bool operator==(const Cell&) const = default;
};

// A cursor's shape as the scan lines of an 8-line character cell that it covers.
struct CursorShape {
    int start = 6;
    int end = 7;
    bool operator==(const CursorShape&) const = default;
    bool IsTall() const { return end - start >= 4; }
};
inline constexpr CursorShape kUnderlineCursor{6, 7};
inline constexpr CursorShape kHalfBlockCursor{3, 7};

class Screen {
  public:
    Screen();

    // Gives the model another size (held to 1 .. the largest), keeping the cells that lie in
    // both; new cells are blanks in the current colours. The scrolling region becomes the whole
    // screen and the cursor stays within it.
    void Resize(int rows, int columns);
    int Rows() const { return rows_; }
    int Columns() const { return columns_; }

    // Clears the scrolling region in the current colours and puts the cursor at its top left.
    void Clear();
    // Places the cursor (1-based row and column, held to the screen).
    void MoveCursor(int row, int column);
    int CursorRow() const { return row_; }
    int CursorColumn() const { return column_ > columns_ ? columns_ : column_; }

    void SetColors(int foreground, int background);
    void SetAttribute(uint8_t attribute) { attribute_ = attribute; }
    uint8_t Attribute() const { return attribute_; }

    // Writes code page 437 bytes at the cursor in the current colours; a row that is full
    // continues on the next row, and the scrolling region scrolls at its bottom.
    void Write(std::string_view text);
    // Writes a free-format number: if it does not fit into the rest of the row, it starts on
    // the next row.
    void WriteNumber(std::string_view text);
    // Ends the line: the cursor goes to column 1 of the next row (scrolling at the bottom of
    // the region).
    void EndLine();
    void WriteLine(std::string_view text) {
        Write(text);
        EndLine();
    }

    void SetScrollRegion(int top, int bottom);
    void ResetScrollRegion() { SetScrollRegion(1, rows_); }
    int ScrollTop() const { return scroll_top_; }
    int ScrollBottom() const { return scroll_bottom_; }

    void Beep() { ++beeps_; }
    int Beeps() const { return beeps_; }

    void SetCursorShape(CursorShape shape) { cursor_shape_ = shape; }
    CursorShape GetCursorShape() const { return cursor_shape_; }
    void SetCursorVisible(bool visible) { cursor_visible_ = visible; }
    bool CursorVisible() const { return cursor_visible_; }

    // Direct access to cells (1-based), as the entry fields and the viewer use it.
    const Cell& At(int row, int column) const;
    void Put(int row, int column, Cell cell);

    // The characters of a row, or of `length` cells from `column`, as code page 437 bytes.
    std::string RowText(int row) const;
    std::string Text(int row, int column, int length) const;

    // Copies the cells of a rectangle (1-based, inclusive) row by row, and back.
    std::vector<Cell> SaveRect(int top, int left, int bottom, int right) const;
    void RestoreRect(int top, int left, int bottom, int right, const std::vector<Cell>& cells);

    // Counts every clear of the whole screen and every resize, so that a mirror knows to clear
    // the terminal.
    int ClearCount() const { return clear_count_; }

  private:
    void ScrollRegionUp();
    void NextRow();
    Cell* RowCells(int row) { return cells_.data() + static_cast<size_t>(row - 1) * columns_; }
    void FillRow(int row, Cell cell);

    int rows_ = kScreenRows;
    int columns_ = kScreenColumns;
    std::vector<Cell> cells_;  // row by row
    int row_ = 1;
    int column_ = 1;  // columns_ + 1 after the last column of a row was written
    uint8_t attribute_ = 0x07;
    int scroll_top_ = 1;
    int scroll_bottom_ = kScreenRows;
    int beeps_ = 0;
    int clear_count_ = 0;
    CursorShape cursor_shape_ = kUnderlineCursor;
    bool cursor_visible_ = true;
};

}  // namespace zebu
