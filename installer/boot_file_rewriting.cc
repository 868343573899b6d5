// The temporary boot file: a copy of the boot file with the programmer command at the place
// that the first of four passes finds for it. The boot file is only ever read.
#include "installer/pwboot.h"
#include "runtime/files.h"
#include "runtime/trap.h"

namespace pwboot {

using pw::Statement;
using pw::Statements;

namespace {
constexpr pw::Integer boot_channel = 1;
constexpr pw::Integer temporary_channel = 2;
constexpr std::string_view temporary_file = "PWTEMP.BAT";

char capital(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether the line, converted to capitals, contains the word (itself in capitals): the same
// as finding the word in upper_text of the line, without building that copy for every line.
// Most places hold neither form of the word's first letter, and are passed over on that test.
bool mentions(const pw::String& line, std::string_view word) {
    if (word.empty()) return true;
    if (word.size() > line.size()) return false;
    const char first = word[0];
    const char first_small =
        first >= 'A' && first <= 'Z' ? static_cast<char>(first - 'A' + 'a') : first;
    const char* const text = line.data();
    const std::size_t last_start = line.size() - word.size();
    for (std::size_t at = 0; at <= last_start; ++at) {
        if (text[at] != first && text[at] != first_small) continue;
        std::size_t matched = 0;
        while (matched < word.size() && capital(text[at + matched]) == word[matched]) ++matched;
        if (matched == word.size()) return true;
    }
    return false;
}
}  // namespace

void Installer::rewrite_boot_file() {
    auto not_placed = [this] { return placed_flag == 0; };
    auto pass = [this](void (Installer::*run_pass)()) {
        return Statements{
            [this] { open_boot_file(); },
            [this] { open_temporary_file(); },
            [this, run_pass] { pw::call_local([this, run_pass] { (this->*run_pass)(); }); },
            [] { pw::close_all(); },
        };
    };
    Statements{
        [this] { boot_file_name = pw::join_text(boot_directory, boot_file_name); },
        [this] { stage_code = stage_opening_boot_file; },
        [this] { open_boot_file(); },
        [this] { stage_code = stage_opening_temporary_file; },
        [this] { open_temporary_file(); },
        [this] { stage_code = stage_rewriting; },
        Statement::If([this] { return no_boot_file_flag != 0; },
                      {
                          [this] { pw::write_line(temporary_channel, programmer_command); },
                          [] { pw::close_all(); },
                      },
                      {
                          [this] { pw::call_local([this] { reference_pass(); }); },
                          [] { pw::close_all(); },
                          Statement::If(not_placed, pass(&Installer::path_pass)),
                          Statement::If(not_placed, pass(&Installer::second_line_pass)),
                          Statement::If(not_placed, pass(&Installer::append_pass)),
                      }),
        [] { pw::close_all(); },
    }
        .run();
}

void Installer::open_boot_file() {
    pw::open_file("I", boot_channel, boot_file_name, pw::default_record_length);
}

void Installer::open_temporary_file() {
    pw::open_file("O", temporary_channel, temporary_file, pw::default_record_length);
}

bool Installer::more_lines() {
    return pw::at_end(boot_channel) == 0;
}

void Installer::read_boot_line() {
    pw::read_line_into(boot_channel, line);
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

Statements Installer::line_then_command() {
    return {
        [this] { copy_line(); },
        [this] { write_command(); },
        [this] { placed_flag = 1; },
    };
}

void Installer::reference_pass() {
    Statements{
        [this] { placed_flag = 0; },
        Statement::While([this] { return more_lines(); },
                         {
                             [this] { read_boot_line(); },
                             Statement::If([this] { return mentions(line, "PWTUNE"); },
                                           {Statement::If([this] { return placed_flag == 0; },
                                                          {
                                                              [this] { write_command(); },
                                                              [this] { placed_flag = 1; },
                                                          })},
                                           {[this] { copy_line_unless_empty(); }}),
                         }),
        [] { pw::return_local(); },
    }
        .run();
}

void Installer::path_pass() {
    Statements{
        [this] { placed_flag = 0; },
        Statement::While(
            [this] { return more_lines(); },
            {
                [this] { read_boot_line(); },
                Statement::If([this] { return mentions(line, "PATH"); }, line_then_command(),
                              {[this] { copy_line_unless_empty(); }}),
            }),
        [] { pw::return_local(); },
    }
        .run();
}

void Installer::second_line_pass() {
    Statements{
        [this] { line_counter = 0; },
        [this] { placed_flag = 0; },
        Statement::While(
            [this] { return more_lines(); },
            {
                [this] { read_boot_line(); },
                [this] { line_counter = line_counter + 1; },
                Statement::If([this] { return line_counter == 2; }, line_then_command(),
                              {[this] { copy_line_unless_empty(); }}),
            }),
        [] { pw::return_local(); },
    }
        .run();
}

void Installer::append_pass() {
    Statements{
        Statement::While([this] { return more_lines(); }, {
                                                              [this] { read_boot_line(); },
                                                              [this] { copy_line_unless_empty(); },
                                                          }),
        [this] { write_command(); },
        [] { pw::return_local(); },
    }
        .run();
}

}  // namespace pwboot
