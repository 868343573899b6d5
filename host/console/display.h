// Display is the interface through which the console draws on the PC text display; it is
// abstract so that tests can replace it with VirtualDisplay (also the display of a headless
// run and of redirected output), and the real one is TerminalDisplay.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// A cell position counted from 1. A column of width + 1 is the console's wrap pending state.
struct CellPosition {
    int row = 1;
    int column = 1;
    friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

inline constexpr std::uint8_t blank_code = 32;

class Display {
  public:
    virtual ~Display() = default;

    // Columns and rows as the display had them at start, and where its cursor stood then.
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual CellPosition cursor_at_start() const = 0;

    // Writes one code page 437 character with an attribute into a cell.
    virtual void put(CellPosition cell, std::uint8_t code, std::uint8_t attribute) = 0;
    // Moves rows top + 1 .. bottom up by one row and blanks row bottom; other rows keep still.
    virtual void scroll_up(int top, int bottom, std::uint8_t attribute) = 0;
    // Blanks rows top .. bottom over the full width.
    virtual void blank(int top, int bottom, std::uint8_t attribute) = 0;

    // Where the cursor stands (column width + 1 while a wrap is pending; a visible cursor then
    // stands in the last column). The screen dump reports this position.
    virtual void place_cursor(CellPosition cursor) = 0;
    virtual void hide_cursor() = 0;
    // Shows the cursor again with the shape it had at start, at the placed position.
    virtual void show_cursor() = 0;

    virtual void bell() = 0;

    // Makes what was drawn visible; called at the end of every console operation.
    virtual void flush() {}

    // The screen as PW_SCREEN_DUMP writes it: height lines of width characters (code page 437
    // as UTF-8, code 0 and cells never written as blanks), "cursor ROW COL", "bells N".
    virtual std::string dump() const = 0;
};

}  // namespace host
