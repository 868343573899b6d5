// pwboot, the boot installer: explains what will happen, asks for consent, and writes the
// temporary boot file PWTEMP.BAT with the programmer command in it.
#pragma once

#include <cstddef>

#include "runtime/number.h"
#include "runtime/program.h"
#include "runtime/text.h"

namespace pwboot {

inline constexpr pw::ProgramInfo program_info{.module_name = "PWBOOT  ",
                                              .keeps_statement_table = true};

// What the program is doing, for the failure handler: from the opening of the boot file on,
// the stage code only grows.
enum class Stage {
    before_rewriting = 0,
    opening_boot_file = 1,  // a failure means there is no boot file
    opening_temporary_file = 3,
    rewriting = 99,  // through all passes and closes
};

// The program-wide variables of pwboot, and its parameterless local subroutines.
struct Installer {
    pw::Number setting_argument = -1;
    pw::String boot_directory;
    pw::String setting_text;
    pw::String programmer_command;
    pw::String boot_file_name;
    pw::Number no_boot_file_flag = 0;
    pw::Number frame_row = 0, frame_column = 0, frame_width = 0, frame_height = 0;
    pw::String key;
    Stage stage_code = Stage::before_rewriting;
    // Used while the command tail is taken apart.
    pw::String tail;
    pw::Integer blank_position = 0;
    pw::String rest;
    // Used while the boot file is rewritten.
    pw::Number placed_flag = 0;
    pw::Number line_counter = 0;
    pw::String line;
    // A line read from the boot file that holds LF line ends (the services end lines only at
    // a CR): the boot lines in it after `line` wait from `next_boot_line` on.
    pw::String line_read;
    std::size_t next_boot_line = 0;
    bool boot_lines_waiting = false;

    void run();

    void parse_command_tail();
    void usage_message();
    void information_screen();
    void consent_loop();
    void cancellation_screen();
    void confirmation_screen();
    void rewrite_boot_file();
    void final_prompt();
    void failure_handler();

    // The frame drawing routine and its four line routines read the four frame values.
    void draw_frame();
    void top_line();
    void middle_line();
    void bottom_line();
    void horizontal_run();

    // The boot-file rewriting and its passes.
    void open_boot_file();
    void open_temporary_file();
    void reference_pass();
    // Runs a pass after the first, on the files opened again, unless a pass placed the command.
    void later_pass(void (Installer::*pass)());
    void path_pass();
    void second_line_pass();
    void append_pass();
    bool more_lines();
    // The next boot line into `line`: the next line that the services read, or the next part
    // of one that holds LF line ends.
    void read_boot_line();
    void take_waiting_boot_line();
    void write_command();
    void copy_line();
    void copy_line_unless_empty();
    // Copies the line, writes the programmer command after it, and counts it as placed.
    void line_then_command();

    // Sets the frame values and draws it.
    void frame(int row, int column, int width, int height);
    // Waits in a busy poll of the keyboard for a key, and gives it.
    pw::String wait_for_key();
    // Cursor to the frame's row and column plus an offset.
    void locate_in_frame(int rows, int columns);
};

// The program's statements, from the first to the end.
void run();

}  // namespace pwboot
