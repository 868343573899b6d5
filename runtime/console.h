// The text console: the PC's text screen, a grid of W x H character cells with a cursor, and
// the keyboard, which is polled and never waited on. Rows 1 to H - 1 form the text window
// that scrolls; row H never scrolls.
#pragma once

#include <string_view>

#include "runtime/number.h"
#include "runtime/text.h"

namespace pw {

// Blanks all H rows and puts the cursor at (1, 1).
void clear_screen();
// Puts the cursor at (row, column); outside rows 1..H or columns 1..W raises 5 "Illegal
// function call" and the cursor stays.
void locate(Integer row, Integer column);
// Prints the text at the cursor (moving to a new row first when it does not fit the rest of
// the row and the cursor is not in column 1), then a new line if asked.
void print_text(std::string_view text, bool line_end);
// The two ways the programs print a text: continuing the line, or ending it.
inline void print(std::string_view text) {
    print_text(text, false);
}
inline void print_line(std::string_view text) {
    print_text(text, true);
}
// The number's text (a sign position, the digits) and one blank, printed as print_text does:
// continuing the line, or (the _line forms) ending it. pwtune prints a number continuing the
// line and pwboot an integer ending it; no program calls the other two.
void print_integer(Integer value);
void print_integer_line(Integer value);
void print_number(Number value);
void print_number_line(Number value);
// The waiting key: empty when none waits, its character, or character 0 and the scan code
// for a key that gives none. On redirected input the next byte; at its end the program ends
// as by end_program.
String poll_key();
// Sounds the bell; the screen and the cursor do not change.
void beep();

// The single-line box characters of code page 437 that frames are drawn with (as one-character
// texts made by char_text).
namespace box {
inline constexpr Integer top_left = 218;
inline constexpr Integer top_right = 191;
inline constexpr Integer bottom_left = 192;
inline constexpr Integer bottom_right = 217;
inline constexpr Integer horizontal = 196;
inline constexpr Integer vertical = 179;
}  // namespace box

// The console's part of program start and end, registered as start and restore steps: take
// over the screen (the cursor from where the system left it, hidden), and show the cursor
// again at the console's cursor. start_console reads the current host afresh.
void start_console();
void restore_console();

}  // namespace pw
