// pwboot's run from its first statement to its end.
//
// The program-wide variables are one static object, as the DOS program's variables lived in
// its data segment for the whole run, not a local of run(): the services hold the failure
// handler, armed with the object's address, until the next program start, past the end of
// run() that end_program or a failure unwinds. Each run assigns the object afresh, so that every
// run starts from the initial values (a test process runs the program many times).
#include "installer/pwboot.h"

#include "installer/screen_texts.h"
#include "runtime/command_tail.h"
#include "runtime/console.h"
#include "runtime/number_text.h"

namespace pwboot {

using pw::print_line;

void run() {
    static Installer installer;
    installer = Installer{};
    installer.run();
}

void Installer::run() {
    parse_command_tail();
    information_screen();
    consent_loop();
    confirmation_screen();
    rewrite_boot_file();
    final_prompt();
}

void Installer::parse_command_tail() {
    setting_argument = -1;
    tail = pw::join_text(pw::command_tail(), " ");
    if (pw::text_length(tail) < 2) usage_message();
    blank_position = pw::find_text(tail, " ");
    boot_directory = pw::upper_text(
        pw::join_text(pw::left_text(tail, static_cast<pw::Integer>(blank_position - 1)), "\\"));
    rest = pw::trim_left(pw::mid_text(tail, pw::text_length(boot_directory), pw::max_text_length));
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

}  // namespace pwboot
