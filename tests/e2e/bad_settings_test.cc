// A host setting that cannot be used, in either program: one line on standard error that
// names the setting that is wrong, exit status 255, and nothing else done: no output, no port
// log or screen dump created (although both are asked for), no file of the program written. A
// setting set to the empty string is no bad setting: it counts as unset.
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
    const char* value;                    // "{dir}" stands for the test's directory
    const char* existing_dir = nullptr;   // made in the test's directory first
    const char* existing_file = nullptr;  // made there first too
    const char* problem = nullptr;        // the end of the line, where it matters
};

// Every setting with values it cannot use. The real ports (PW_CARD unset or host) are left
// out: as root they would open the machine's own ports.
const BadSetting bad_settings[] = {
    {"PW_DOS_VERSION", "5"},
    {"PW_DOS_VERSION", "5.0"},
    {"PW_DOS_VERSION", "5.000"},
    {"PW_DOS_VERSION", "123.00"},
    {"PW_DOS_VERSION", "x.00"},
    {"PW_CARD", "simulated"},
    {"PW_CARD", "sim:0"},     // a count runs from 1
    {"PW_CARD", "sim:1000"},  // to 999
    {"PW_CARD", "sim:5,"},
    {"PW_CARD", "sim@201"},
    {"PW_CARD", "Host"},  // the card's values keep their case
    {"PW_PORT_LOG", "{dir}/missing/ports.log"},
    // A drive on a disk image, or on a directory that is not there while it is the current
    // drive: the drive's own setting is wrong, not PW_CWD.
    {"PW_DRIVE_C", "{dir}/disk.img", nullptr, "disk.img",
     "cannot use '{dir}/disk.img' (a file, not a directory: mount the image first)"},
    {"PW_DRIVE_Z", "{dir}/disk.img", nullptr, "disk.img",
     "cannot use '{dir}/disk.img' (a file, not a directory: mount the image first)"},
    {"PW_DRIVE_C", "{dir}/missing", nullptr, nullptr,
     "cannot use '{dir}/missing' (No such file or directory; it is the current drive)"},
    {"PW_DRIVE_C", "/dev/null", nullptr, nullptr, "cannot use '/dev/null' (not a directory)"},
    {"PW_CWD", "C:\\MISSING"},
    {"PW_CWD", "Q:\\"},  // no such drive
    {"PW_CWD", "GAMES"},
    {"PW_CWD", "C:GAMES"},
    // A value's control characters are shown escaped, never sent to the terminal raw, and its
    // backslashes doubled: a directory E and an ESC read back apart.
    {"PW_CWD", "C:\\\x1b]2;T\a", nullptr, nullptr,
     "cannot use 'C:\\\\\\e]2;T\\x07' (each directory must be an 8.3 DOS name)"},
    {"PW_CWD", "C:\\e", nullptr, nullptr, "cannot use 'C:\\\\e' (no such directory)"},
    {"PW_CWD", "C:\x1b", nullptr, nullptr,
     "cannot use 'C:\\e' (the directory must begin with a backslash)"},
    // Host directories that exist under names that DOS refuses.
    {"PW_CWD", "C:\\A+B", "A+B"},
    {"PW_CWD", "C:\\A\x01", "A\x01"},
    {"PW_CWD", "C:\\LONGDIRNAME", "LONGDIRNAME"},
    {"PW_CWD", "C:\\A.B.C", "A.B.C"},
    {"PW_SCREEN", "tty"},
    {"PW_SCREEN_SIZE", "80"},
    {"PW_SCREEN_SIZE", "0x25"},
    {"PW_SCREEN_SIZE", "80x1"},  // the text window needs a row above row H
    {"PW_SCREEN_SIZE", "1000x25"},
    {"PW_SCREEN_SIZE", "80x25x"},
    {"PW_SCREEN_SIZE", "-80x25"},
    {"PW_SCREEN_CURSOR", "26,1"},  // beyond 80 x 25
    {"PW_SCREEN_CURSOR", "1,81"},
    {"PW_SCREEN_CURSOR", "0,1"},
    {"PW_SCREEN_CURSOR", "1"},
    {"PW_SCREEN_DUMP", "{dir}/missing/screen.txt"},  // a file that cannot be written
    {"PW_SCREEN_DUMP", "{dir}"},
    {"PW_OUTPUT", "utf8"},
    {"PW_OUTPUT", "latin1"},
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
        if (bad.existing_file) write_file(directory / bad.existing_file, "");
        pw::testing::ProcessOptions options;
        options.arguments = {"C:", "5"};
        options.input = "yy";
        options.working_directory = directory.path().string();
        // What a run would create if it went on: a headless screen's dump and the port log.
        options.settings = {{"PW_CARD", "sim"},
                            {"PW_SCREEN", "headless"},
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
        if (bad.problem) {
            EXPECT_EQ(result.err, program + ": host setting " + bad.name + ": " +
                                      with_directory(bad.problem, directory.path()) + "\n");
        }
        EXPECT_FALSE(fs::exists(directory / "screen.txt"));
        EXPECT_FALSE(fs::exists(directory / "ports.log"));
        EXPECT_FALSE(fs::exists(directory / "PWTEMP.BAT"));
        EXPECT_EQ(read_file(directory / "AUTOEXEC.BAT"), boot_file);
    }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, BadSettings, ::testing::Values("pwtune", "pwboot"));

}  // namespace
