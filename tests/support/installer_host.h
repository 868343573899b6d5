// pwboot run whole inside the test process, as the built program runs on a headless display
// with its keys from redirected input: the test console (a virtual display, the keys typed,
// then the end of input) and an in-memory disk as drive C:, whose root is the current
// directory. One run per host, as one per process.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/command_line.h"
#include "host/files/memory_file_system.h"
#include "installer/pwboot.h"
#include "runtime/program.h"
#include "tests/support/console_host.h"

namespace pw::testing {

inline constexpr std::string_view no_file = "(none)";

struct InstallerRun {
    int exit_status = -1;
    std::string screen;     // the display's dump, as PW_SCREEN_DUMP writes it
    std::string temporary;  // C:\PWTEMP.BAT afterwards, or "(none)"
};

struct InstallerHostOptions {
    int width = 80;
    int height = 25;
};

class InstallerHost {
  public:
    explicit InstallerHost(InstallerHostOptions options = {})
        : console_({.width = options.width, .height = options.height, .stdin_redirected = true}) {
        auto files = std::make_unique<host::MemoryFileSystem>();
        disk_ = files.get();
        console_.host().files = std::move(files);
    }

    host::MemoryFileSystem& disk() { return *disk_; }
    ConsoleHost& console() { return console_; }

    // A file's bytes, or "(none)".
    std::string file(std::string_view dos_name) const {
        return disk_->contents(dos_name).value_or(std::string(no_file));
    }

    // Runs pwboot with the arguments (the command tail the host makes of them) and the keys,
    // after which the input ends.
    InstallerRun run(const std::vector<std::string>& arguments, std::string_view keys = "y") {
        std::vector<const char*> argv{"pwboot"};
        for (const std::string& argument : arguments) argv.push_back(argument.c_str());
        console_.host().command_tail =
            host::command_tail_from_arguments(static_cast<int>(argv.size()), argv.data());
        console_.keyboard().type(keys);
        console_.keyboard().end_input();
        InstallerRun ended;
        ended.exit_status = run_program(pwboot::program_info, pwboot::run);
        ended.screen = console_.display().dump();
        ended.temporary = file("C:\\PWTEMP.BAT");
        return ended;
    }

  private:
    ConsoleHost console_;
    host::MemoryFileSystem* disk_;
};

// A DOS directory name of the given length, of components of at most 8 letters, so that the
// DOS name keeps its length: C:\ABCDEFG\ABCDEFG\...\XX
inline std::string long_directory(std::size_t length) {
    std::string name = "C:";
    while (name.size() + 8 + 2 <= length) name += "\\ABCDEFG";
    name += '\\';
    name.append(length - name.size(), 'X');
    return name;
}

}  // namespace pw::testing
