// pwboot answered with Y on real files, run as a user runs it: PWTEMP.BAT byte for byte,
// AUTOEXEC.BAT unchanged, the confirmation screen and its final prompt; and a boot file whose
// name the directory holds in small letters, found as DOS finds it. The passes, screens and
// failure reports are tested in this process, on the in-memory disk (tests/installer/).
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/dos_lines.h"
#include "tests/support/pwboot_run.h"
#include "tests/support/pwboot_screens.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;

namespace fs = std::filesystem;

// Answered with Y.
PwbootRun install(const TempDirectory& directory, std::vector<std::string> tail) {
    // No keys are named here, so the run takes the default of its options. The tail is taken by
    // value and moved on, so a caller can still read its own copy after the run.
    return run_pwboot(directory.path(),
                      {.tail = std::move(tail), .settings = {{"PW_CARD", "sim"}}});
}

TEST(PwbootRewriting, AWholeRunOnRealFiles) {
    TempDirectory directory;
    const std::string boot_file =
        "ECHO OFF\r\nPROMPT $P$G\r\n\r\nPATH C:\\DOS;C:\\UTIL\r\nC:\\OLD\\pwtune 12\r\n"
        "SET TEMP=C:\\TEMP\r\nREM PWTUNE 3\r\n";
    write_file(directory / "AUTOEXEC.BAT", boot_file);
    PwbootRun installed = install(directory, {"C:", "5"});
    EXPECT_EQ(installed.exit_status, 0);
    EXPECT_EQ(installed.err, "");
    EXPECT_EQ(installed.temporary, dos_lines({"ECHO OFF", "PROMPT $P$G", "PATH C:\\DOS;C:\\UTIL",
                                              "PWTUNE 5", "SET TEMP=C:\\TEMP"}));
    EXPECT_EQ(read_file(directory / "AUTOEXEC.BAT"), boot_file);
    EXPECT_EQ(installed.screen, confirmation_screen("PWTUNE 5", "C:\\").dump());
}

TEST(PwbootRewriting, BootFileFoundWithoutRegardToCaseInADirectory) {
    TempDirectory directory;
    fs::create_directories(directory / "boot");
    // PATH A in the result proves that this file was read: had it not been found, the command
    // would stand alone, as in the test without a boot file.
    write_file(directory / "boot" / "autoexec.bat", dos_lines({"PATH A"}));
    PwbootRun installed = install(directory, {"c:\\boot", "150"});
    EXPECT_EQ(installed.temporary, dos_lines({"PATH A", "PWTUNE 150"}));
}

}  // namespace
