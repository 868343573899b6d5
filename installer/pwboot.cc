#include "installer/pwboot.h"

#include "installer/screen_texts.h"
#include "runtime/command_tail.h"
#include "runtime/console.h"
#include "runtime/number_text.h"
#include "runtime/trap.h"

namespace pwboot {

using pw::Statement;
using pw::Statements;

namespace {
constexpr pw::Integer box_top_left = 218, box_top_right = 191, box_bottom_left = 192,
                      box_bottom_right = 217, box_horizontal = 196, box_vertical = 179;

void print(std::string_view text) { pw::print_text(text, false); }
void print_line(std::string_view text) { pw::print_text(text, true); }
}  // namespace

void run() {
    static Installer installer;
    installer = Installer{};
    installer.run();
}

void Installer::run() {
    Statements{
        [this] { parse_command_tail(); },
        [this] { information_screen(); },
        [this] { consent_loop(); },
        [this] { confirmation_screen(); },
        [this] { rewrite_boot_file(); },
        [this] { final_prompt(); },
    }
        .run_as_program();
}

void Installer::parse_command_tail() {
    setting_argument = -1;
    tail = pw::join_text(pw::command_tail(), " ");
    if (pw::text_length(tail) < 2) usage_message();
    blank_position = pw::find_text(tail, " ");
    boot_directory =
        pw::upper_text(pw::join_text(pw::left_text(tail, blank_position - 1), "\\"));
    rest = pw::trim_left(pw::mid_text(tail, pw::text_length(boot_directory), 32767));
    if (!rest.empty()) setting_argument = pw::parse_number(rest);
    no_boot_file_flag = 0;
    setting_text.clear();
    if (setting_argument >= 0) setting_text = pw::format_number(setting_argument);
    boot_file_name = texts::boot_file;
    programmer_command = pw::join_text(texts::programmer, setting_text);
}

void Installer::usage_message() {
    pw::clear_screen();
    print_line(texts::usage);
    pw::end_program();
}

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
    print(pw::char_text(box_top_left));
    horizontal_run();
    print(pw::char_text(box_top_right));
}

void Installer::middle_line() {
    print(pw::char_text(box_vertical));
    if (frame_width - 2 > 0) print(pw::space_text(pw::round_to_integer(frame_width - 2)));
    print(pw::char_text(box_vertical));
}

void Installer::bottom_line() {
    print(pw::char_text(box_bottom_left));
    horizontal_run();
    print(pw::char_text(box_bottom_right));
}

void Installer::horizontal_run() {
    if (!(frame_width > 2)) return;
    for (pw::Number j = 2; j <= frame_width - 1; j = j + 1) print(pw::char_text(box_horizontal));
}

void Installer::locate_in_frame(int rows, int columns) {
    pw::locate(pw::round_to_integer(frame_row + rows), pw::round_to_integer(frame_column + columns));
}

void Installer::information_screen() {
    pw::clear_screen();
    print_line(texts::title);
    frame(3, 13, 55, 8);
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
        pressed = pw::poll_key();
    } while (pressed.empty());
    return pressed;
}

void Installer::consent_loop() {
    while (true) {
        key = pw::upper_text(wait_for_key());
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
    pw::locate(21, 1);
}

void Installer::rewrite_boot_file() {
    // The rewriting of the boot file goes here.
}

void Installer::final_prompt() {
    print_line("");
    print_line("");
    print(texts::press_any_key);
    wait_for_key();
    pw::end_program();
}

void Installer::failure_handler() {
    if (stage_code == 1) {
        no_boot_file_flag = 1;
        pw::resume_next();
    }
    pw::clear_screen();
    print(texts::unexpected_error);
    pw::print_integer(pw::error_code(), true);
    if (stage_code == 3) {
        for (std::string_view text : texts::long_report_lines) print_line(text);
    } else {
        print_line("");
        print_line("");
    }
    pw::end_program();
}

}  // namespace pwboot
