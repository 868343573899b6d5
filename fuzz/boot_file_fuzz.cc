// pwboot's rewriting of an arbitrary AUTOEXEC.BAT, run in-process on an in-memory disk with
// the installer's own failure handler: PWTEMP.BAT must be what a small model of the four
// passes makes of the boot file's lines, and the boot file must stay byte for byte as it was.
// A boot file of CR LF and LF ends must have the lines of the same file with CR LF ends.
//
// Input: byte 0 picks the programmer command, byte 1 whether the boot file is there and
// whether an old, longer PWTEMP.BAT is; the rest is the boot file.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/boot_file_model.h"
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
using fuzz_model::crlf;
constexpr std::uint8_t no_setting_from = 0x80;  // command bytes from here: PWTUNE alone
constexpr int setting_choices = 33;
constexpr std::uint8_t no_boot_file_bit = 1;
constexpr std::uint8_t old_temporary_file_bit = 2;
constexpr std::size_t header_bytes = 2;

void check(bool holds) {
    if (!holds) std::abort();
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
    const std::vector<std::string> boot_lines = fuzz_model::boot_lines_of(lines.lines);
    check(*written == fuzz_model::as_file(fuzz_model::model_passes(boot_lines, command)));
    // CR LF and LF ends mixed: the boot lines are those of the same text with CR LF ends.
    if (fuzz_model::has_crlf_and_lf_ends_only(contents))
        check(boot_lines == fuzz_model::lines_of(fuzz_model::with_crlf_ends(contents)).lines);
    return 0;
}
