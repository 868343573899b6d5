// The temporary boot file: a copy of the boot file with the programmer command at the place
// that the first of four passes finds for it. The boot file is only ever read.
//
// Its lines are those that the file services read, which end only at a CR, each split once
// more at its LF line ends, so that a boot file written with LF line ends (or a mix of CR LF
// and LF) keeps every line and is rewritten as the same file with CR LF ends would be.
#include "installer/pwboot.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace pwboot {

namespace {
constexpr pw::Integer boot_channel = 1;
constexpr pw::Integer temporary_channel = 2;
constexpr std::string_view temporary_file = "PWTEMP.BAT";
// The LF line ends inside a line that the services read: an LF, and a CR, which such a line
// holds only after an LF, with the LF right after it if there is one (CR LF).
using pw::carriage_return;
using pw::line_feed;
constexpr char lf_line_end_bytes[] = {line_feed, carriage_return};
constexpr std::string_view lf_line_ends(lf_line_end_bytes, sizeof lf_line_end_bytes);

// Whether the line, converted to capitals, contains the word.
bool mentions(const pw::String& line, std::string_view word) {
    return pw::upper_text_contains(line, word);
}
}  // namespace

void Installer::rewrite_boot_file() {
    boot_file_name = pw::join_text(boot_directory, boot_file_name);
    stage_code = Stage::opening_boot_file;
    // The one statement the failure handler resumes after: a boot file that cannot be opened
    // is taken as absent, and the run goes on with the next statement.
    pw::resumable([this] { open_boot_file(); });
    stage_code = Stage::opening_temporary_file;
    open_temporary_file();
    stage_code = Stage::rewriting;
    if (no_boot_file_flag != 0) {
        write_command();
        pw::close_all();
    } else {
        reference_pass();
        pw::close_all();
        later_pass(&Installer::path_pass);
        later_pass(&Installer::second_line_pass);
        later_pass(&Installer::append_pass);
    }
    pw::close_all();
}

void Installer::later_pass(void (Installer::*pass)()) {
    if (placed_flag != 0) return;
    open_boot_file();
    open_temporary_file();
    (this->*pass)();
    pw::close_all();
}

void Installer::open_boot_file() {
    pw::open_file("I", boot_channel, boot_file_name, pw::default_record_length);
}

void Installer::open_temporary_file() {
    pw::open_file("O", temporary_channel, temporary_file, pw::default_record_length);
}

bool Installer::more_lines() {
    return boot_lines_waiting || pw::at_end(boot_channel) == 0;
}

void Installer::read_boot_line() {
    if (!boot_lines_waiting) {
        pw::read_line_into(boot_channel, line);
        if (line.find(line_feed) == pw::String::npos) return;  // CR LF line ends
        line_read.swap(line);
        next_boot_line = 0;
        boot_lines_waiting = true;
    }
    take_waiting_boot_line();
}

// A line end at the very end of the line read ends the last boot line in it: no empty line
// follows it there.
void Installer::take_waiting_boot_line() {
    const std::string_view rest = std::string_view(line_read).substr(next_boot_line);
    const std::size_t end = rest.find_first_of(lf_line_ends);
    pw::assign_text(line, rest.substr(0, end));
    if (end == std::string_view::npos) {
        boot_lines_waiting = false;
        return;
    }
    std::size_t after = end + 1;
    if (rest[end] == carriage_return && after < rest.size() && rest[after] == line_feed) ++after;
    next_boot_line += after;
    boot_lines_waiting = next_boot_line < line_read.size();
}

void Installer::write_command() {
    pw::write_line(temporary_channel, programmer_command);
}

void Installer::copy_line() {
    pw::write_line(temporary_channel, line);
}

void Installer::copy_line_unless_empty() {
    if (pw::text_length(line) > 0) copy_line();
}

void Installer::line_then_command() {
    copy_line();
    write_command();
    placed_flag = 1;
}

void Installer::reference_pass() {
    placed_flag = 0;
    while (more_lines()) {
        read_boot_line();
        if (mentions(line, "PWTUNE")) {
            if (placed_flag == 0) {
                write_command();
                placed_flag = 1;
            }
        } else {
            copy_line_unless_empty();
        }
    }
}

void Installer::path_pass() {
    placed_flag = 0;
    while (more_lines()) {
        read_boot_line();
        if (mentions(line, "PATH"))
            line_then_command();
        else
            copy_line_unless_empty();
    }
}

void Installer::second_line_pass() {
    line_counter = 0;
    placed_flag = 0;
    while (more_lines()) {
        read_boot_line();
        line_counter = line_counter + 1;
        if (line_counter == 2)
            line_then_command();
        else
            copy_line_unless_empty();
    }
}

void Installer::append_pass() {
    while (more_lines()) {
        read_boot_line();
        copy_line_unless_empty();
    }
    write_command();
}

}  // namespace pwboot
