// pwboot run as a user would in a directory of its own, which is its working directory (the
// current directory of drive C:), on a headless display whose dump lands in that directory;
// keys come from standard input, a byte a key.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_directory.h"

namespace pw::testing {

inline constexpr const char* screen_dump_name = "screen.txt";

struct PwbootInput {
    std::vector<std::string> tail;
    std::string keys = "y";                            // Y answers the question
    std::map<std::string, std::string> settings = {};  // beside those of the headless display
};

struct PwbootRun {
    int exit_status = -1;
    std::string out;
    std::string err;
    std::string screen;     // the dump
    std::string temporary;  // PWTEMP.BAT afterwards, or "(none)"
};

inline ProcessOptions pwboot_options(const std::filesystem::path& directory,
                                     const PwbootInput& input) {
    ProcessOptions options;
    options.arguments = input.tail;
    options.input = input.keys;
    options.working_directory = directory.string();
    options.settings = {{"PW_SCREEN", "headless"},
                        {"PW_SCREEN_DUMP", (directory / screen_dump_name).string()}};
    options.settings.insert(input.settings.begin(), input.settings.end());
    return options;
}

// The dump is removed once read, so that a later run in the same directory that writes none
// cannot pass with this one's.
inline PwbootRun run_pwboot(const std::filesystem::path& directory, const PwbootInput& input) {
    ProcessResult result = run_process(built_program("pwboot"), pwboot_options(directory, input));
    PwbootRun run{result.exit_status, result.out, result.err, {}, {}};
    const auto dump = directory / screen_dump_name, temporary = directory / "PWTEMP.BAT";
    run.screen = read_file(dump);
    std::filesystem::remove(dump);
    run.temporary = std::filesystem::exists(temporary) ? read_file(temporary) : "(none)";
    return run;
}

}  // namespace pw::testing
