// The display when standard output is a terminal of the VT and xterm family. What the
// terminal showed before stays; the program's cells are drawn over it, the text window scrolls
// through the terminal's scrolling region so that the last row stays put, and the cursor is
// hidden while the program runs. A shadow grid remembers what the program wrote, for the
// screen dump.
#pragma once

#include <string>

#include "host/console/screen_settings.h"
#include "host/console/virtual_display.h"

namespace host {

struct TerminalStart {
    int width = default_screen_width;
    int height = default_screen_height;
    CellPosition cursor;
    bool terminal_told_cursor = false;  // else the terminal's cursor may stand elsewhere
    std::string typed_ahead;            // key bytes that came while the cursor position was asked
};

// Asks the terminal on standard output for its size and cursor position (80 x 25 and 1,1
// where it tells none).
TerminalStart query_terminal();

// True when the locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8.
bool locale_is_utf8();

class TerminalDisplay final : public Display {
  public:
    TerminalDisplay(int fd, const TerminalStart& start, bool utf8);
    ~TerminalDisplay() override;

    int width() const override { return shadow_.width(); }
    int height() const override { return shadow_.height(); }
    CellPosition cursor_at_start() const override { return shadow_.cursor_at_start(); }

    void put(CellPosition cell, std::uint8_t code, std::uint8_t attribute) override;
    void scroll_up(int top, int bottom, std::uint8_t attribute) override;
    void blank(int top, int bottom, std::uint8_t attribute) override;
    void place_cursor(CellPosition cursor) override;
    void hide_cursor() override;
    void show_cursor() override;
    void bell() override;
    void flush() override;
    std::string dump() const override { return shadow_.dump(); }

  private:
    void move_to(CellPosition cell);
    void set_region(int top, int bottom);
    void glyph(std::uint8_t code);
    void leave_line_drawing();
    void take_over();
    void update_reset();

    int fd_;
    bool utf8_;
    VirtualDisplay shadow_;
    std::string out_;
    bool terminal_cursor_known_ = false;  // where the terminal's cursor stands
    CellPosition terminal_cursor_;
    int region_top_ = 0;  // 0: the whole screen, as found
    int region_bottom_ = 0;
    bool took_over_ = false;
    bool cursor_hidden_ = false;
    bool line_drawing_ = false;
};

}  // namespace host
