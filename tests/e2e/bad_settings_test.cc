// A host setting that cannot be used, in either program: one line on standard error that
// names the setting, exit status 255, and nothing else done: no output, no port log or screen
// dump created (although both are asked for), no file of the program written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/process.h"
#include "tests/support/temp_directory.h"

namespace {

using pw::testing::read_file;
using pw::testing::TempDirectory;
using pw::testing::write_file;

namespace fs = std::filesystem;

constexpr int setting_failure_status = 255;

struct BadSetting {
    const char* name;
    const char* value;                   // "{dir}" stands for the test's directory
    const char* existing_dir = nullptr;  // made in the test's directory first
};

// Every setting with values it cannot use. PW_CARD=host is left out: as root it would open
// the machine's real ports.
const BadSetting bad_settings[] = {
    {"PW_DOS_VERSION", "5"},
    {"PW_DOS_VERSION", "5.0"},
    {"PW_DOS_VERSION", "5.000"},
    {"PW_DOS_VERSION", "123.00"},
    {"PW_DOS_VERSION", "x.00"},
    {"PW_DOS_VERSION", ""},
    {"PW_CARD", "simulated"},
    {"PW_CARD", "sim:0"},     // a count runs from 1
    {"PW_CARD", "sim:1000"},  // to 999
    {"PW_CARD", "sim:5,"},
    {"PW_CARD", "sim@201"},
    {"PW_CARD", ""},
    {"PW_PORT_LOG", "{dir}/missing/ports.log"},
    {"PW_PORT_LOG", ""},
    {"PW_DRIVE_C", ""},
    {"PW_DRIVE_Z", ""},
    {"PW_CWD", "C:\\MISSING"},
    {"PW_CWD", "Q:\\"},  // no such drive
    {"PW_CWD", "GAMES"},
    {"PW_CWD", "C:GAMES"},
    {"PW_CWD", ""},
    // Host directories that exist under names that DOS refuses.
    {"PW_CWD", "C:\\A+B", "A+B"},
    {"PW_CWD", "C:\\A\x01", "A\x01"},
    {"PW_CWD", "C:\\LONGDIRNAME", "LONGDIRNAME"},
    {"PW_CWD", "C:\\A.B.C", "A.B.C"},
    {"PW_SCREEN", "tty"},
    {"PW_SCREEN", ""},
    {"PW_SCREEN_SIZE", "80"},
    {"PW_SCREEN_SIZE", "0x25"},
    {"PW_SCREEN_SIZE", "80x1"},  // the text window needs a row above row H
    {"PW_SCREEN_SIZE", "1000x25"},
    {"PW_SCREEN_SIZE", "80x25x"},
    {"PW_SCREEN_SIZE", "-80x25"},
    {"PW_SCREEN_SIZE", ""},
    {"PW_SCREEN_CURSOR", "26,1"},  // beyond 80 x 25
    {"PW_SCREEN_CURSOR", "1,81"},
    {"PW_SCREEN_CURSOR", "0,1"},
    {"PW_SCREEN_CURSOR", "1"},
    {"PW_SCREEN_CURSOR", ""},
    {"PW_SCREEN_DUMP", ""},
    {"PW_SCREEN_DUMP", "{dir}/missing/screen.txt"},  // a file that cannot be written
    {"PW_SCREEN_DUMP", "{dir}"},
};

std::string with_directory(std::string value, const fs::path& directory) {
    auto at = value.find("{dir}");
    if (at != std::string::npos) value.replace(at, 5, directory.string());
    return value;
}

class BadSettings : public ::testing::TestWithParam<const char*> {};

TEST_P(BadSettings, OneLineNamingTheSettingAndNothingElse) {
    const std::string program = GetParam();
    const std::string boot_file = "ECHO OFF\r\nPATH C:\\DOS\r\n";
    for (const BadSetting& bad : bad_settings) {
        SCOPED_TRACE(std::string(bad.name) + "=" + bad.value);
        TempDirectory directory;
        write_file(directory / "AUTOEXEC.BAT", boot_file);
        if (bad.existing_dir) fs::create_directory(directory / bad.existing_dir);
        pw::testing::ProcessOptions options;
        options.arguments = {"C:", "5"};
        options.input = "yy";
        options.working_directory = directory.path().string();
        // What a run would create if it went on: a headless screen's dump and the port log.
        options.settings = {{"PW_SCREEN", "headless"},
                            {"PW_SCREEN_DUMP", (directory / "screen.txt").string()},
                            {"PW_PORT_LOG", (directory / "ports.log").string()}};
        options.settings[bad.name] = with_directory(bad.value, directory.path());

        auto result = pw::testing::run_process(pw::testing::built_program(program), options);

        EXPECT_EQ(result.exit_status, setting_failure_status);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.err.back(), '\n');
        EXPECT_EQ(result.err.rfind(program + ": host setting " + bad.name + ": ", 0), 0u)
            << result.err;
        EXPECT_FALSE(fs::exists(directory / "screen.txt"));
        EXPECT_FALSE(fs::exists(directory / "ports.log"));
        EXPECT_FALSE(fs::exists(directory / "PWTEMP.BAT"));
        EXPECT_EQ(read_file(directory / "AUTOEXEC.BAT"), boot_file);
    }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, BadSettings, ::testing::Values("pwtune", "pwboot"));

}  // namespace
