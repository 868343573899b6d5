// The display when standard output is a terminal of the VT and xterm family. What the
// terminal showed before stays; the program's cells are drawn over it, the text window scrolls
// through the terminal's scrolling region so that the last row stays put, and the cursor is
// hidden while the program runs. A shadow grid remembers what the program wrote, for the
// screen dump.
#pragma once

#include <csignal>
#include <memory>
#include <string>

#include "host/console/screen_settings.h"
#include "host/console/virtual_display.h"

namespace host {

class LateCursorAnswer;

struct TerminalStart {
    int width = default_screen_width;
    int height = default_screen_height;
    CellPosition cursor;
    bool terminal_told_cursor = false;  // else the terminal's cursor may stand elsewhere
    std::string typed_ahead;            // key bytes that came while the cursor position was asked
    std::shared_ptr<LateCursorAnswer> late_answer;  // the answer, when it did not come in time
};

// After a continue: draws the live terminal display anew from its cells, with the scrolling
// region, cursor and autowrap as it had them (the stop gave them back). In the middle of a
// display operation the display does it itself once the operation is done. Async-signal-safe.
void repaint_terminal_display() noexcept;

// Asks the terminal on standard output for its size and cursor position (80 x 25 and 1,1
// where it tells none or tells a size smaller than a display can be; at most the largest
// virtual display, 999 x 999).
TerminalStart query_terminal();

class TerminalDisplay final : public Display {
  public:
    TerminalDisplay(int fd, const TerminalStart& start, bool utf8);
    ~TerminalDisplay() override;
    TerminalDisplay(const TerminalDisplay&) = delete;
    TerminalDisplay& operator=(const TerminalDisplay&) = delete;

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
    void dump_into(std::string& out) const override { shadow_.dump_into(out); }

    // Repaints now, or once the operation under way is done. Async-signal-safe.
    void repaint_or_defer() noexcept;

  private:
    class Operation;
    // What the terminal must be given back, as far as the display changed it.
    struct ChangedModes {
        bool region = false;
        bool autowrap = false;
        bool cursor = false;
    };

    void move_to(CellPosition cell);
    void set_region(int top, int bottom);
    void leave_line_drawing();
    void take_over();
    ChangedModes changed_modes() const;
    void update_reset();
    // Writes what the buffer holds; a flush within an operation.
    void write_out();
    void end_operation();
    void repaint() noexcept;
    void repaint_row(int row) noexcept;
    void send_repaint() noexcept;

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
    ChangedModes written_;  // as the bytes written so far left the terminal
    std::string reset_;     // the reset last remembered
    // Set while an operation runs: a continue then leaves the repaint to its end.
    volatile std::sig_atomic_t operating_ = 0;
    volatile std::sig_atomic_t repaint_due_ = 0;
    std::string repaint_text_;  // a row of the repaint; its memory is taken at start
};

}  // namespace host
