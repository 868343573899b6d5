// pwboot's rewriting of an arbitrary AUTOEXEC.BAT, run in-process on an in-memory disk with
// the installer's own failure handler: PWTEMP.BAT must be what a small model of the four
// passes makes of the boot file's lines, and the boot file must stay byte for byte as it was.
//
// Input: byte 0 picks the programmer command, byte 1 whether the boot file is there and
// whether an old, longer PWTEMP.BAT is; the rest is the boot file.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/dos_text_model.h"
#include "host/files/memory_file_system.h"
#include "installer/pwboot.h"
#include "runtime/number_text.h"
#include "runtime/program.h"
#include "runtime/trap.h"
#include "tests/support/console_host.h"

namespace {
constexpr std::string_view boot_file = "C:\\AUTOEXEC.BAT";
constexpr std::string_view temporary_file = "C:\\PWTEMP.BAT";
constexpr std::string_view crlf = "\r\n";
constexpr std::uint8_t no_setting_from = 0x80;  // command bytes from here: PWTUNE alone
constexpr int setting_choices = 33;
constexpr std::uint8_t no_boot_file_bit = 1;
constexpr std::uint8_t old_temporary_file_bit = 2;
constexpr std::size_t header_bytes = 2;

void check(bool holds) {
    if (!holds) std::abort();
}

bool mentions(std::string line, std::string_view word) {
    for (char& c : line)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return line.find(word) != std::string::npos;
}

bool any_mentions(const std::vector<std::string>& lines, std::string_view word) {
    for (const auto& line : lines)
        if (mentions(line, word)) return true;
    return false;
}

// The lines of PWTEMP.BAT after the passes: the first that places the command wins.
std::vector<std::string> model_passes(const std::vector<std::string>& lines,
                                      const std::string& command) {
    std::vector<std::string> out;
    auto copy_unless_empty = [&](const std::string& line) {
        if (!line.empty()) out.push_back(line);
    };
    if (any_mentions(lines, "PWTUNE")) {
        bool placed = false;
        for (const auto& line : lines) {
            if (!mentions(line, "PWTUNE")) {
                copy_unless_empty(line);
            } else if (!placed) {
                out.push_back(command);
                placed = true;
            }
        }
    } else if (any_mentions(lines, "PATH")) {
        for (const auto& line : lines) {
            if (mentions(line, "PATH")) {
                out.push_back(line);
                out.push_back(command);
            } else {
                copy_unless_empty(line);
            }
        }
    } else if (lines.size() >= 2) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i == 1) {
                out.push_back(lines[i]);
                out.push_back(command);
            } else {
                copy_unless_empty(lines[i]);
            }
        }
    } else {
        for (const auto& line : lines) copy_unless_empty(line);
        out.push_back(command);
    }
    return out;
}

std::string as_file(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) bytes += line + std::string(crlf);
    return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header_bytes) return 0;
    std::string command = "PWTUNE";
    if (data[0] < no_setting_from) command += pw::format_number(data[0] % setting_choices);
    bool has_boot_file = (data[1] & no_boot_file_bit) == 0;
    bool has_old_temporary_file = (data[1] & old_temporary_file_bit) != 0;
    std::string contents(reinterpret_cast<const char*>(data) + header_bytes, size - header_bytes);

    pw::testing::ConsoleHost screen({.stdin_redirected = true, .stdout_redirected = true});
    auto owned_disk = std::make_unique<host::MemoryFileSystem>();
    host::MemoryFileSystem& disk = *owned_disk;
    screen.host().files = std::move(owned_disk);
    if (has_boot_file) disk.put_file(boot_file, contents);
    if (has_old_temporary_file) disk.put_file(temporary_file, std::string(4 * size + 600, 'O'));

    pwboot::Installer installer;
    installer.boot_directory = "C:\\";
    installer.boot_file_name = "AUTOEXEC.BAT";
    installer.programmer_command = command;
    bool finished = false;
    pw::run_program(pwboot::program_info, [&] {
        pw::on_error([&] { installer.failure_handler(); });
        installer.rewrite_boot_file();
        finished = true;
    });

    check(disk.open_handles() == 0);
    if (has_boot_file) check(disk.contents(boot_file) == contents);
    auto written = disk.contents(temporary_file);
    check(written.has_value());
    if (!has_boot_file) {
        check(finished && installer.no_boot_file_flag.single() == 1);
        check(*written == command + std::string(crlf));
        return 0;
    }
    fuzz_model::Lines lines = fuzz_model::lines_of(contents);
    if (lines.too_long) {
        // A line beyond the longest string fails the reading: the handler reports it.
        // (Standard output is redirected, so the report is in the output.)
        check(!finished && screen.output().starts_with("Unexpected error number  5 "));
        return 0;
    }
    check(finished && installer.no_boot_file_flag.single() == 0);
    check(*written == as_file(model_passes(lines.lines, command)));
    return 0;
}
