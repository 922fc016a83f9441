#include "console/screen.h"

#include <algorithm>

namespace zebu {

namespace {

int Clamp(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

}  // namespace

Screen::Screen() = default;

void Screen::Clear() {
    for (int row = scroll_top_; row <= scroll_bottom_; ++row) {
        cells_[row - 1].fill(Cell{' ', attribute_});
    }
    if (scroll_top_ == 1 && scroll_bottom_ == kScreenRows) ++clear_count_;
    row_ = scroll_top_;
    column_ = 1;
}

void Screen::MoveCursor(int row, int column) {
    row_ = Clamp(row, 1, kScreenRows);
    column_ = Clamp(column, 1, kScreenColumns);
}

void Screen::SetColors(int foreground, int background) {
    attribute_ = MakeAttribute(foreground, background);
}

void Screen::Write(std::string_view text) {
    for (char c : text) {
        if (column_ > kScreenColumns) NextRow();
        cells_[row_ - 1][column_ - 1] = Cell{static_cast<uint8_t>(c), attribute_};
        ++column_;
    }
}

void Screen::WriteNumber(std::string_view text) {
    int room = kScreenColumns - column_ + 1;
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
    } else if (row_ < kScreenRows) {
        ++row_;
    }
}

void Screen::ScrollRegionUp() {
    for (int row = scroll_top_; row < scroll_bottom_; ++row) cells_[row - 1] = cells_[row];
    cells_[scroll_bottom_ - 1].fill(Cell{' ', attribute_});
}

void Screen::SetScrollRegion(int top, int bottom) {
    top = Clamp(top, 1, kScreenRows);
    bottom = Clamp(bottom, top, kScreenRows);
    scroll_top_ = top;
    scroll_bottom_ = bottom;
}

const Cell& Screen::At(int row, int column) const {
    return cells_[Clamp(row, 1, kScreenRows) - 1][Clamp(column, 1, kScreenColumns) - 1];
}

void Screen::Put(int row, int column, Cell cell) {
    if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return;
    cells_[row - 1][column - 1] = cell;
}

std::string Screen::RowText(int row) const {
    return Text(row, 1, kScreenColumns);
}

std::string Screen::Text(int row, int column, int length) const {
    std::string text;
    for (int c = column; c < column + length && c <= kScreenColumns; ++c) {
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
        for (int column = left; column <= right && i < cells.size(); ++column) {
            Put(row, column, cells[i++]);
        }
    }
}

}  // namespace zebu
