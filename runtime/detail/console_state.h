// The console state shared by the console operations and the direct console output of the
// services (dos_write). Not for the programs.
#pragma once

#include <cstdint>

#include "host/console/display.h"

namespace host {
struct Host;
}

namespace pw::console_detail {

// Control codes of printed text besides the ASCII ones of host/character_types.h (bell,
// backspace, tab, line feed, carriage return), which they mean here too.
constexpr std::uint8_t home_code = 11;
constexpr std::uint8_t form_feed_code = 12;
constexpr std::uint8_t right_code = 28;
constexpr std::uint8_t left_code = 29;
constexpr std::uint8_t up_code = 30;
constexpr std::uint8_t down_code = 31;

inline constexpr std::uint8_t text_attribute = 7;  // light grey on black
inline constexpr int tab_width = 8;

struct ConsoleState {
    host::Host* host = nullptr;
    host::Display* display = nullptr;
    int width = 0;   // W
    int height = 0;  // H
    int row = 1;
    int column = 1;                     // width + 1 while a wrap is pending
    bool start_scroll_pending = false;  // started on row H: one scroll before the first output
    bool to_stream = false;             // printed characters go to standard output as bytes
    int stream_column = 1;              // the column on that output, for the fit rule

    int window_top() const { return 1; }
    int window_bottom() const { return height - 1; }
};

// The state for the current host, set up on first use (without taking over the screen).
ConsoleState& console();
// The state set up afresh from the current host: for program start and for tests.
ConsoleState& console_afresh();
// Before each output: the one scroll that a start on row H holds back until the first.
void scroll_if_started_on_last_row(ConsoleState& state);
// After each operation: the display learns the cursor and shows what was drawn.
void place_cursor_and_flush(ConsoleState& state);
// The column on redirected output after one more byte written to it.
void advance_stream_column(ConsoleState& state, std::uint8_t byte);

}  // namespace pw::console_detail
