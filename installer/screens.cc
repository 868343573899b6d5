/*
 * Draws pwboot's screens and waits for the keys that lead from one to the next. frame() stores the
 * four frame values that the line routines and locate_in_frame read, so a frame has to be set
 * before its texts are placed. Consent comes back to the caller with Y alone; cancellation_screen
 * and final_prompt end the program after a key.
 */
#include "installer/pwboot.h"
#include "installer/screen_texts.h"
#include "runtime/console.h"
#include "runtime/trap.h"

namespace pwboot {

using pw::print;
using pw::print_line;

void Installer::frame(int row, int column, int width, int height) {
    frame_row = row;
    frame_column = column;
    frame_width = width;
    frame_height = height;
    draw_frame();
}

void Installer::draw_frame() {
    pw::locate(pw::round_to_integer(frame_row), pw::round_to_integer(frame_column));
    top_line();
    if (frame_height > 2) {
        // A height of 8 gives six middle lines at offsets 1 to 6, and the bottom line follows at
        // offset 7.
        for (pw::Number i = 1; i <= frame_height - 2; i = i + 1) {
            pw::locate(pw::round_to_integer(frame_row + i), pw::round_to_integer(frame_column));
            middle_line();
        }
    }
    pw::locate(pw::round_to_integer(frame_row + frame_height - 1),
               pw::round_to_integer(frame_column));
    bottom_line();
}

void Installer::top_line() {
    print(pw::char_text(pw::box::top_left));
    horizontal_run();
    print(pw::char_text(pw::box::top_right));
}

void Installer::middle_line() {
    print(pw::char_text(pw::box::vertical));
    // Blanks out the inside as well, so text printed before the frame is drawn would be lost.
    if (frame_width - 2 > 0) print(pw::space_text(pw::round_to_integer(frame_width - 2)));
    print(pw::char_text(pw::box::vertical));
}

void Installer::bottom_line() {
    print(pw::char_text(pw::box::bottom_left));
    horizontal_run();
    print(pw::char_text(pw::box::bottom_right));
}

void Installer::horizontal_run() {
    if (!(frame_width > 2)) return;
    // Leaves out the two corner columns: a width of 55 prints 53 marks, for j from 2 to 54.
    for (pw::Number j = 2; j <= frame_width - 1; j = j + 1)
        print(pw::char_text(pw::box::horizontal));
}

// Offsets count from the top left corner: in the frame at row 19, column 13, offsets 3 and 19 give
// row 22, column 32.
void Installer::locate_in_frame(int rows, int columns) {
    pw::locate(pw::round_to_integer(frame_row + rows),
               pw::round_to_integer(frame_column + columns));
}

void Installer::information_screen() {
    pw::clear_screen();
    print_line(texts::title);
    frame(3, 13, 55, 8);
    // Stays armed through the later screens and the rewriting, where opening an absent boot file
    // depends on it.
    pw::on_error([this] { failure_handler(); });
    for (const auto& text : texts::frame1_lines) {
        locate_in_frame(text.rows, text.columns);
        print_line(text.text);
    }
    frame(12, 13, 55, 6);
    for (const auto& text : texts::frame2_lines) {
        locate_in_frame(text.rows, text.columns);
        print_line(text.text);
    }
    frame(19, 13, 55, 5);
    locate_in_frame(1, 7);
    print_line(texts::question);
    locate_in_frame(3, 19);
    print(texts::press_y_or_n);
}

pw::String Installer::wait_for_key() {
    pw::String pressed;
    do {
        // An empty text means that no key was waiting, so the poll is repeated.
        pressed = pw::poll_key();
    } while (pressed.empty());
    return pressed;
}

void Installer::consent_loop() {
    while (true) {
        // Capitals make y and n count like Y and N.
        key = pw::upper_text(wait_for_key());
        // Does not come back for N, since cancellation_screen ends the program; a key other than N
        // or Y gets a beep and another wait.
        if (pw::compare_text(key, "N") == pw::Ordering::equal) cancellation_screen();
        if (pw::compare_text(key, "Y") == pw::Ordering::equal) return;
        pw::beep();
    }
}

void Installer::cancellation_screen() {
    pw::clear_screen();
    for (std::string_view text : texts::cancellation_lines) print_line(text);
    print(texts::press_any_key);
    wait_for_key();
    pw::end_program();
}

void Installer::confirmation_screen() {
    pw::clear_screen();
    frame(5, 13, 55, 8);
    locate_in_frame(2, 2);
    print_line(texts::confirmation_removed);
    locate_in_frame(3, 2);
    print(texts::confirmation_command);
    print(programmer_command);
    print(texts::confirmation_added_to);
    print_line(pw::join_text(boot_directory, boot_file_name));
    locate_in_frame(5, 2);
    print(texts::confirmation_copied);
    print(boot_directory);
    // Leaves the cursor below the frame for final_prompt, whose two line ends bring its prompt to
    // row 23.
    pw::locate(21, 1);
}

void Installer::final_prompt() {
    print_line("");
    print_line("");
    print(texts::press_any_key);
    wait_for_key();
    pw::end_program();
}

}  // namespace pwboot
