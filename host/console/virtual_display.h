// An in-memory display: a grid of cells with a cursor and a bell counter. It is the display
// of PW_SCREEN=headless and of redirected standard output, the shadow of the terminal
// display, and the fixture of the console's tests.
#pragma once

#include <vector>

#include "host/console/display.h"

namespace host {

struct Cell {
    std::uint8_t code = 0;  // 0: never written, shown as a blank
    std::uint8_t attribute = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

class VirtualDisplay final : public Display {
  public:
    VirtualDisplay(int width, int height, CellPosition cursor_at_start);

    int width() const override { return width_; }
    int height() const override { return height_; }
    CellPosition cursor_at_start() const override { return cursor_at_start_; }

    void put(CellPosition cell, std::uint8_t code, std::uint8_t attribute) override;
    void scroll_up(int top, int bottom, std::uint8_t attribute) override;
    void blank(int top, int bottom, std::uint8_t attribute) override;
    void place_cursor(CellPosition cursor) override { cursor_ = cursor; }
    void hide_cursor() override { cursor_visible_ = false; }
    void show_cursor() override { cursor_visible_ = true; }
    void bell() override { ++bells_; }
    std::string dump() const override;

    const Cell& cell(CellPosition at) const;
    // The characters of one row as code page 437 bytes (cells never written as code 0).
    std::string row_text(int row) const;
    CellPosition cursor() const { return cursor_; }
    bool cursor_visible() const { return cursor_visible_; }
    int bells() const { return bells_; }

  private:
    Cell& at(int row, int column);

    int width_;
    int height_;
    CellPosition cursor_at_start_;
    CellPosition cursor_;
    bool cursor_visible_ = true;
    int bells_ = 0;
    std::vector<Cell> cells_;  // row by row
};

}  // namespace host
