// The command tail as both programs take it, from the bytes DOS hands over and from Linux
// arguments: the tail service's rules, pwtune's tail value, force value and 150k flag, and
// pwboot's boot directory and programmer command. The only run-time errors allowed are those
// of reading a number (6, 13); pwboot ends with its usage message only on an empty tail.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "installer/pwboot.h"
#include "programmer/pwtune.h"
#include "runtime/command_tail.h"
#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/number_text.h"
#include "runtime/program.h"
#include "tests/support/console_host.h"

namespace {
constexpr std::size_t longest_numeric_tail = 3;
constexpr float force_limit = 33;
constexpr float tail_value_150k = 151;
constexpr std::string_view programmer = "PWTUNE";
constexpr std::string_view usage = "you must run PWDEPLOY";

void check(bool holds) {
    if (!holds) std::abort();
}

bool has_small_letter(std::string_view text) {
    for (char c : text)
        if (c >= 'a' && c <= 'z') return true;
    return false;
}

bool number_error(const pw::UntrappedFailure& failure) {
    int code = failure.failure.code;
    return code == pw::error::overflow || code == pw::error::type_mismatch;
}

// Leading blanks dropped, cut at the first CR or NUL, a to z made capitals.
std::string expected_tail(std::string_view raw) {
    std::size_t first = raw.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    std::string tail(
        raw.substr(first, raw.substr(first).find_first_of(std::string_view("\r\0", 2))));
    for (char& c : tail)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return tail;
}

void check_service(std::string_view raw) {
    std::string tail = pw::command_tail();
    check(tail == expected_tail(raw));
    check(tail.empty() || tail[0] != ' ');
    check(tail.find('\r') == std::string::npos && tail.find('\0') == std::string::npos);
    check(!has_small_letter(tail));
}

void check_programmer(const std::string& tail) {
    pwtune::Programmer programmer_state;
    try {
        programmer_state.take_command_tail();
    } catch (const pw::UntrappedFailure& failure) {
        check(number_error(failure) && !tail.empty() && tail.size() <= longest_numeric_tail);
        return;
    }
    float tail_value = programmer_state.tail_value.single();
    float force = programmer_state.force_value.single();
    check(programmer_state.tail_text == tail);
    if (tail.empty() || tail.size() > longest_numeric_tail) check(tail_value == 0);
    check(force >= 0 && force <= force_limit - 1);
    check(force == (tail_value > 0 && tail_value < force_limit ? tail_value : 0));
    check(programmer_state.flag_150k.single() == (tail_value == tail_value_150k ? 1.0F : 0.0F));
}

void check_installer(const std::string& tail, pw::testing::ConsoleHost& screen) {
    pwboot::Installer installer;
    try {
        installer.parse_command_tail();
    } catch (const pw::ProgramEnd&) {
        check(tail.empty());
        check(screen.row(1) == usage);
        return;
    } catch (const pw::UntrappedFailure& failure) {
        check(number_error(failure) && !tail.empty());
        return;
    }
    check(!tail.empty());
    const std::string& directory = installer.boot_directory;
    check(!directory.empty() && directory.back() == '\\' && !has_small_letter(directory));
    // The first word of the tail, then the backslash.
    check(directory == tail.substr(0, tail.find(' ')) + "\\");
    const std::string& command = installer.programmer_command;
    check(command.starts_with(programmer));
    float setting = installer.setting_argument.single();
    if (setting < 0)
        check(command == programmer);
    else
        check(command == std::string(programmer) + pw::format_number(installer.setting_argument));
    check(installer.boot_file_name == "AUTOEXEC.BAT" && installer.no_boot_file_flag.single() == 0);
}
// The tail made from arguments: the bytes split at NUL bytes, as a Linux program gets them.
std::string tail_from_arguments(std::string_view bytes) {
    std::vector<std::string> arguments{"pwtune"};
    bool ascii = true;
    for (std::size_t at = 0; at <= bytes.size();) {
        std::size_t end = std::min(bytes.find('\0', at), bytes.size());
        arguments.emplace_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    std::vector<const char*> argv;
    std::string joined;
    for (const auto& argument : arguments) {
        argv.push_back(argument.c_str());
        if (argv.size() > 2) joined += ' ';
        if (argv.size() > 1) joined += argument;
        for (char c : argument) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    std::string tail =
        host::command_tail_from_arguments(static_cast<int>(argv.size()), argv.data());
    check(tail.size() <= host::max_command_tail);
    if (ascii) check(tail == joined.substr(0, host::max_command_tail));
    return tail;
}

void check_tail(const std::string& raw) {
    pw::testing::ConsoleHost screen;
    screen.host().command_tail = raw;
    pw::start_console();

    check_service(raw);
    std::string tail = pw::command_tail();
    check_programmer(tail);
    check_installer(tail, screen);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check_tail(std::string(bytes.substr(0, host::max_command_tail)));
    check_tail(tail_from_arguments(bytes));
    return 0;
}
