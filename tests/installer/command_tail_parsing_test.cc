#include <gtest/gtest.h>

#include "installer/pwboot.h"
#include "tests/support/test_host.h"

namespace pwboot {
namespace {

struct TailRow {
    const char* tail;  // as DOS hands it, letters in any case
    const char* boot_directory;
    const char* programmer_command;
    float setting_argument;
};

TEST(CommandTailParsing, BootDirectoryAndProgrammerCommand) {
    const TailRow rows[] = {
        {"A", "A\\", "PWTUNE", -1},
        {"c:", "C:\\", "PWTUNE", -1},
        {"C: 5", "C:\\", "PWTUNE 5", 5},
        {"C:    7", "C:\\", "PWTUNE 7", 7},
        {"C: 150", "C:\\", "PWTUNE 150", 150},
        {"C: -1", "C:\\", "PWTUNE", -1},
        {"C: X", "C:\\", "PWTUNE 0", 0},  // no number: 0, which is not negative
        {"C: 2.5", "C:\\", "PWTUNE 2.5", 2.5f},
        {"   d:\\games 3", "D:\\GAMES\\", "PWTUNE 3", 3},
        {"C:\\ 5", "C:\\\\", "PWTUNE 5", 5},  // a second backslash
        {"C: 1 2", "C:\\", "PWTUNE 12", 12},  // the whole rest is read as one number
        {"C: 5 junk", "C:\\", "PWTUNE 5", 5},
        {"C:\t5", "C:\t5\\", "PWTUNE", -1},  // a tab does not separate words
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tail);
        pw::testing::TestHost host;
        host.host().command_tail = row.tail;
        Installer installer;
        installer.parse_command_tail();
        EXPECT_EQ(installer.boot_directory, row.boot_directory);
        EXPECT_EQ(installer.programmer_command, row.programmer_command);
        EXPECT_EQ(installer.setting_argument.single(), row.setting_argument);
        EXPECT_EQ(installer.boot_file_name, "AUTOEXEC.BAT");
        EXPECT_EQ(installer.no_boot_file_flag.single(), 0);
    }
}

}  // namespace
}  // namespace pwboot
