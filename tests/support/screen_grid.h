// An expected screen, built cell by cell, in the form of the display dump: H lines of W
// characters, then "cursor ROW COL" and "bells N".
#pragma once

#include <string>
#include <vector>

#include "host/cp437.h"
#include "host/utf8.h"

namespace pw::testing {

class ScreenGrid {
  public:
    explicit ScreenGrid(int width = 80, int height = 25)
        : width_(width),
          cells_(static_cast<std::size_t>(height),
                 std::u32string(static_cast<std::size_t>(width), U' ')) {}

    // Code page 437 text from (row, column) on, without wrapping.
    ScreenGrid& text(int row, int column, std::string_view codes) {
        for (std::size_t i = 0; i < codes.size(); ++i)
            cell(row, column + static_cast<int>(i)) =
                host::cp437_glyph(static_cast<unsigned char>(codes[i]));
        return *this;
    }

    // A single-line box covering rows row..row+height-1 and columns column..column+width-1,
    // its inside blank.
    ScreenGrid& frame(int row, int column, int width, int height) {
        for (int r = row; r < row + height; ++r) {
            for (int c = column; c < column + width; ++c) {
                bool top = r == row, bottom = r == row + height - 1;
                bool left = c == column, right = c == column + width - 1;
                char32_t glyph = U' ';
                if ((top || bottom) && (left || right))
                    glyph = top ? (left ? U'\u250C' : U'\u2510') : (left ? U'\u2514' : U'\u2518');
                else if (top || bottom)
                    glyph = U'\u2500';
                else if (left || right)
                    glyph = U'\u2502';
                cell(r, c) = glyph;
            }
        }
        return *this;
    }

    ScreenGrid& cursor(int row, int column) {
        cursor_row_ = row;
        cursor_column_ = column;
        return *this;
    }
    ScreenGrid& bells(int count) {
        bells_ = count;
        return *this;
    }

    std::string dump() const {
        std::string out;
        for (const auto& row : cells_) {
            for (char32_t c : row) host::append_utf8(out, c);
            out += '\n';
        }
        out +=
            "cursor " + std::to_string(cursor_row_) + " " + std::to_string(cursor_column_) + "\n";
        out += "bells " + std::to_string(bells_) + "\n";
        return out;
    }

  private:
    char32_t& cell(int row, int column) {
        return cells_.at(static_cast<std::size_t>(row - 1))
            .at(static_cast<std::size_t>(column - 1));
    }

    int width_;
    std::vector<std::u32string> cells_;
    int cursor_row_ = 1, cursor_column_ = 1, bells_ = 0;
};

}  // namespace pw::testing
