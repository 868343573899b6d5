/*
 * Keeps a text screen in memory as one flat vector of cells, row after row, with positions counted
 * from 1. Writing, scrolling and blanking change the cells at once and ignore whatever lies
 * outside the grid. The dump reads back characters, cursor and bell count, but no attributes.
 */
#include "host/console/virtual_display.h"

#include <algorithm>
#include <cstddef>

#include "host/cp437.h"
#include "host/utf8.h"

namespace host {

VirtualDisplay::VirtualDisplay(int width, int height, CellPosition cursor_at_start)
    : width_(width),
      height_(height),
      cursor_at_start_(cursor_at_start),
      cursor_(cursor_at_start),
      cells_(static_cast<std::size_t>(width) * height) {}

// Row 2, column 3 at width 80 is index 1 * 80 + 2 = 82. Nothing checks the range here; callers
// must.
Cell& VirtualDisplay::at(int row, int column) {
    return cells_[static_cast<std::size_t>(row - 1) * width_ + (column - 1)];
}

const Cell& VirtualDisplay::cell(CellPosition p) const {
    return cells_[static_cast<std::size_t>(p.row - 1) * width_ + (p.column - 1)];
}

void VirtualDisplay::put(CellPosition p, std::uint8_t code, std::uint8_t attribute) {
    // Without the column check, column width + 1 would land in the next row's first cell.
    if (p.row < 1 || p.row > height_ || p.column < 1 || p.column > width_) return;
    at(p.row, p.column) = Cell{code, attribute};
}

void VirtualDisplay::scroll_up(int top, int bottom, std::uint8_t attribute) {
    top = std::max(top, 1);
    bottom = std::min(bottom, height_);
    if (top > bottom) return;
    auto row_start = [&](int row) { return cells_.begin() + std::ptrdiff_t{row - 1} * width_; };
    // Copying forwards suits the overlap, as each row moves to a lower index. With top equal to
    // bottom the range is empty and only the fill acts.
    std::copy(row_start(top + 1), row_start(bottom + 1), row_start(top));
    std::fill(row_start(bottom), row_start(bottom + 1), Cell{blank_code, attribute});
}

void VirtualDisplay::blank(int top, int bottom, std::uint8_t attribute) {
    for (int row = std::max(top, 1); row <= std::min(bottom, height_); ++row)
        for (int column = 1; column <= width_; ++column) at(row, column) = {blank_code, attribute};
}

std::string VirtualDisplay::row_text(int row) const {
    std::string text;
    for (int column = 1; column <= width_; ++column)
        text.push_back(static_cast<char>(cell({row, column}).code));
    return text;
}

void VirtualDisplay::dump_into(std::string& out) const {
    for (const Cell* row = cells_.data(); row != cells_.data() + cells_.size(); row += width_) {
        for (int column = 0; column < width_; ++column)
            append_utf8(out, cp437_glyph(row[column].code));  // code 0 has a blank as its glyph
        out += '\n';
    }
    // The position goes out as placed, so a pending wrap shows as column width + 1.
    out += "cursor ";
    out += std::to_string(cursor_.row);
    out += ' ';
    out += std::to_string(cursor_.column);
    out += "\nbells ";
    out += std::to_string(bells_);
    out += '\n';
}

}  // namespace host
