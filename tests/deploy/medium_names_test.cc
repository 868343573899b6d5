/*
 * Checks the choice of file names on the DOS medium: the existing boot file, its numbered backup
 * and the temporary file. The functions take names as plain strings, so no directory is needed.
 * Lookups ignore case, while new names follow the case of the boot file's name.
 */
#include "deploy/medium_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace deploy {
namespace {

using Names = std::vector<std::string>;

TEST(MediumNames, ADosNameIsFoundWithoutRegardToCase) {
    EXPECT_EQ(find_name({"config.sys", "autoexec.bat"}, "AUTOEXEC.BAT"), "autoexec.bat");
    // An exact spelling wins, then the first in byte order, as pwboot finds it.
    EXPECT_EQ(find_name({"autoexec.bat", "AUTOEXEC.BAT"}, "AUTOEXEC.BAT"), "AUTOEXEC.BAT");
    // Upper case sorts before lower case in byte order, so the name that begins with A (0x41)
    // comes before the one with a (0x61).
    EXPECT_EQ(find_name({"autoexec.bat", "Autoexec.bat"}, "AUTOEXEC.BAT"), "Autoexec.bat");
    EXPECT_EQ(find_name({"AUTOEXEC.BAK"}, "AUTOEXEC.BAT"), std::nullopt);
}

TEST(MediumNames, TheBackupNeverTakesTheNameOfAnEarlierOne) {
    struct Row {
        Names names;
        const char* boot;
        std::optional<std::string> backup;
    };
    // A backup number is an extension of exactly three digits, so OLD, 1, 0001 and A01 are passed
    // over. After 999 there is no name left, and the answer is nullopt instead of a return to 001.
    const Row rows[] = {
        {{"AUTOEXEC.BAT"}, "AUTOEXEC.BAT", "AUTOEXEC.001"},
        {{"AUTOEXEC.BAT", "AUTOEXEC.001"}, "AUTOEXEC.BAT", "AUTOEXEC.002"},
        // One above the highest, a gap below it left alone: the newest has the highest number.
        {{"autoexec.001", "AUTOEXEC.007"}, "AUTOEXEC.BAT", "AUTOEXEC.008"},
        {{"autoexec.bat", "AUTOEXEC.001"}, "autoexec.bat", "autoexec.002"},
        {{"AUTOEXEC.OLD", "AUTOEXEC.1", "AUTOEXEC.0001", "AUTOEXEC.A01"},
         "AUTOEXEC.BAT",
         "AUTOEXEC.001"},
        {{"AUTOEXEC.998"}, "AUTOEXEC.BAT", "AUTOEXEC.999"},
        {{"AUTOEXEC.999"}, "AUTOEXEC.BAT", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.names));
        EXPECT_EQ(backup_name(row.names, row.boot), row.backup);
    }
}

TEST(MediumNames, TemporaryNamesAreDosNamesInTheCaseOfTheName) {
    // PWD and five hex digits fill the eight characters of a DOS name. The stem and the extension
    // take their case separately, and a stem of mixed case gives capitals.
    EXPECT_EQ(temporary_name("AUTOEXEC.BAT", "1a2b3"), "PWD1A2B3.TMP");
    EXPECT_EQ(temporary_name("autoexec.bat", "1A2B3"), "pwd1a2b3.tmp");
    EXPECT_EQ(temporary_name("autoexec.BAT", "00000"), "pwd00000.TMP");
    EXPECT_EQ(temporary_name("Autoexec.bat", "00000"), "PWD00000.tmp");  // a long name: mtools
    EXPECT_EQ(temporary_name("AUTOEXEC.001", "abcde"), "PWDABCDE.TMP");
    EXPECT_TRUE(is_temporary_name(temporary_name("autoexec.bat", "9f0e1")));
    // X, Y and Z are not hex digits, so this name is not taken for a temporary one.
    EXPECT_FALSE(is_temporary_name("PWDXYZ12.TMP"));
    EXPECT_FALSE(is_temporary_name("PWD12345.BAT"));
}

}  // namespace
}  // namespace deploy
