/*
 * Holds the text screen as one flat vector of cells, stored row by row and addressed with 1-based
 * rows and columns through RowCells. Text enters through Write, which fills the cursor's row and
 * calls NextRow to wrap. NextRow scrolls only the rows between scroll_top_ and scroll_bottom_ when
 * the cursor is on the region's bottom row. After the last column is written, the column is left
 * at columns_ + 1, and the wrap happens only when more text arrives. Resize and a clear of the
 * whole screen increase clear_count_.
 */
#include "console/screen.h"

#include <algorithm>
#include <cstddef>

namespace zebu {

namespace {

int Clamp(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

}  // namespace

Screen::Screen() : cells_(static_cast<size_t>(kScreenRows) * kScreenColumns) {}

void Screen::Resize(int rows, int columns) {
    rows = Clamp(rows, 1, kLargestScreenRows);
    columns = Clamp(columns, 1, kLargestScreenColumns);
    if (rows == rows_ && columns == columns_) return;
    // New cells take the current attribute, not the default one.
    std::vector<Cell> cells(static_cast<size_t>(rows) * columns, Cell{' ', attribute_});
    for (int row = 1; row <= std::min(rows, rows_); ++row) {
        // RowCells still uses the old width here, because columns_ changes only after the copy.
        // Going from 25 x 80 to 40 x 100 copies 80 cells of rows 1 to 25 into rows spaced 100
        // cells apart.
        std::copy_n(RowCells(row), std::min(columns, columns_),
                    cells.begin() + static_cast<std::ptrdiff_t>(row - 1) * columns);
    }
    cells_ = std::move(cells);
    rows_ = rows;
    columns_ = columns;
    // An old region could lie outside the new size, so it becomes the whole screen.
    scroll_top_ = 1;
    scroll_bottom_ = rows_;
    row_ = std::min(row_, rows_);
    column_ = std::min(column_, columns_);
    ++clear_count_;
}

void Screen::FillRow(int row, Cell cell) {
    std::fill_n(RowCells(row), columns_, cell);
}

void Screen::Clear() {
    for (int row = scroll_top_; row <= scroll_bottom_; ++row) FillRow(row, Cell{' ', attribute_});
    // A clear of only part of the region leaves the count unchanged.
    if (scroll_top_ == 1 && scroll_bottom_ == rows_) ++clear_count_;
    row_ = scroll_top_;
    column_ = 1;
}

void Screen::MoveCursor(int row, int column) {
    row_ = Clamp(row, 1, rows_);
    column_ = Clamp(column, 1, columns_);
}

void Screen::SetColors(int foreground, int background) {
    attribute_ = MakeAttribute(foreground, background);
}

// A row's part at a time: the cells of the text that fit on the cursor's row are filled in one
// loop, and the rest goes on at the start of the next row.
void Screen::Write(std::string_view text) {
    while (!text.empty()) {
        // Deferring the wrap to here keeps a full-width WriteLine from leaving an empty row before
        // EndLine.
        if (column_ > columns_) NextRow();
        // At column 78 of 80, "abcde" fits 3 cells, and the loop puts the remaining 2 at the start
        // of the next row.
        const size_t fitting = std::min(text.size(), static_cast<size_t>(columns_ - column_ + 1));
        Cell* cells = RowCells(row_) + (column_ - 1);
        for (size_t i = 0; i < fitting; ++i) {
            cells[i] = Cell{static_cast<uint8_t>(text[i]), attribute_};
        }
        column_ += static_cast<int>(fitting);
        text.remove_prefix(fitting);
    }
}

void Screen::WriteNumber(std::string_view text) {
    int room = columns_ - column_ + 1;
    // At column 75 the room is 6, so " 12345 " (7) moves to the next row, while at column 74 it
    // fits. At column 1, a number longer than the row simply wraps.
    if (column_ > 1 && static_cast<int>(text.size()) > room) NextRow();
    Write(text);
}

void Screen::EndLine() {
    NextRow();
}

void Screen::NextRow() {
    column_ = 1;
    if (row_ == scroll_bottom_) {
        ScrollRegionUp();
    } else if (row_ < rows_) {
        ++row_;
    }
}

void Screen::ScrollRegionUp() {
    // Copying from the top down reads each row before it is overwritten.
    for (int row = scroll_top_; row < scroll_bottom_; ++row) {
        std::copy_n(RowCells(row + 1), columns_, RowCells(row));
    }
    FillRow(scroll_bottom_, Cell{' ', attribute_});
}

void Screen::SetScrollRegion(int top, int bottom) {
    top = Clamp(top, 1, rows_);
    bottom = Clamp(bottom, top, rows_);
    scroll_top_ = top;
    scroll_bottom_ = bottom;
}

const Cell& Screen::At(int row, int column) const {
    // Out-of-range coordinates are held to the nearest edge cell, whereas Put ignores them.
    size_t index = static_cast<size_t>(Clamp(row, 1, rows_) - 1) * columns_ +
                   static_cast<size_t>(Clamp(column, 1, columns_) - 1);
    return cells_[index];
}

void Screen::Put(int row, int column, Cell cell) {
    if (row < 1 || row > rows_ || column < 1 || column > columns_) return;
    RowCells(row)[column - 1] = cell;
}

std::string Screen::RowText(int row) const {
    return Text(row, 1, columns_);
}

std::string Screen::Text(int row, int column, int length) const {
    std::string text;
    // Stops at the right edge, so the result can be shorter than length.
    for (int c = column; c < column + length && c <= columns_; ++c) {
        text.push_back(static_cast<char>(At(row, c).character));
    }
    return text;
}

std::vector<Cell> Screen::SaveRect(int top, int left, int bottom, int right) const {
    std::vector<Cell> cells;
    for (int row = top; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) cells.push_back(At(row, column));
    }
    return cells;
}

void Screen::RestoreRect(int top, int left, int bottom, int right, const std::vector<Cell>& cells) {
    size_t i = 0;
    for (int row = top; row <= bottom; ++row) {
        // Put drops cells that fall outside the screen, but i still advances, so the cells stay in
        // step with SaveRect's row-by-row order.
        for (int column = left; column <= right && i < cells.size(); ++column) {
            Put(row, column, cells[i++]);
        }
    }
}

}  // namespace zebu
