// pwboot's screens, run whole on the test console, compared cell by cell with screens built
// from their layout: the frames' rows and columns, and each text at its row and column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/installer_host.h"
#include "tests/support/pwboot_screens.h"

namespace pwboot {
namespace {

using namespace pw::testing;

TEST(Screens, UsageMessageForAnEmptyTail) {
    ScreenGrid expected;
    expected.text(1, 1, "you must run PWDEPLOY").cursor(2, 1);
    for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"   "}}) {
        InstallerHost host;
        InstallerRun ended = host.run(arguments, "");
        EXPECT_EQ(ended.exit_status, 0);
        EXPECT_EQ(ended.screen, expected.dump());
        EXPECT_EQ(ended.temporary, no_file);
    }
}

TEST(Screens, InformationScreenWaitsAtTheQuestion) {
    // The input ends while the question stands: the program ends there.
    InstallerHost host;
    InstallerRun ended = host.run({"C:", "5"}, "");
    EXPECT_EQ(ended.exit_status, 0);
    EXPECT_EQ(ended.screen, information_screen().dump());
}

TEST(Screens, OtherKeysRingTheBellAndTheQuestionStays) {
    // q, Enter, Esc, and a NUL and a ";": from redirected input each byte is a key of its
    // own, so five bells.
    InstallerHost host;
    InstallerRun ended = host.run({"C:", "5"}, std::string("q\r\x1b") + '\0' + ";");
    EXPECT_EQ(ended.screen, information_screen().bells(5).dump());
}

TEST(Screens, NShowsTheCancellationScreenAndWritesNothing) {
    for (const char* key : {"n", "N", "xn"}) {
        SCOPED_TRACE(key);
        InstallerHost host;
        InstallerRun ended = host.run({"C:", "5"}, key);
        EXPECT_EQ(ended.exit_status, 0);
        EXPECT_EQ(ended.screen, cancellation_screen().bells(key[0] == 'x' ? 1 : 0).dump());
        EXPECT_EQ(ended.temporary, no_file);
    }
}

TEST(Screens, NThenAKeyEndsAfterTheCancellationScreen) {
    InstallerHost host;
    InstallerRun ended = host.run({"C:"}, "nz");
    EXPECT_EQ(ended.screen, cancellation_screen().dump());
}

TEST(Screens, YShowsTheConfirmationScreenAndTheFinalPrompt) {
    for (const char* key : {"y", "Y"}) {
        SCOPED_TRACE(key);
        InstallerHost host;
        InstallerRun ended = host.run({"c:", "5"}, key);
        EXPECT_EQ(ended.exit_status, 0);
        EXPECT_EQ(ended.screen, confirmation_screen("PWTUNE 5", "C:\\").dump());
    }
}

TEST(Screens, ADisplayTooSmallForTheFirstFrameFailsBeforeTheHandlerIsArmed) {
    // Frame 1 reaches row 10: on 8 rows its locate fails, before the handler is armed.
    InstallerHost host({.height = 8});
    InstallerRun ended = host.run({"C:", "5"}, "");
    EXPECT_EQ(ended.exit_status, 0);
    EXPECT_NE(ended.screen.find("Illegal function call in line 0 of module PWBOOT   at address "),
              std::string::npos)
        << ended.screen;
}

TEST(Screens, AFailureAfterTheHandlerIsArmedGivesTheShortReport) {
    // On 15 rows the first frame fits; frame 2 (rows 12 to 17) does not: code 5, stage 0.
    InstallerHost host({.height = 15});
    InstallerRun ended = host.run({"C:", "5"}, "");
    EXPECT_EQ(ended.exit_status, 0);
    EXPECT_EQ(ended.screen, short_report(5, 15).dump());
}

TEST(Screens, ALongBootDirectoryWrapsOnTheConfirmationScreen) {
    const std::string dos = long_directory(120);
    ASSERT_EQ(dos.size(), 120u);
    InstallerHost host;
    InstallerRun installed = host.run({dos, "5"}, "yy");
    ScreenGrid expected;
    expected.frame(5, 13, 55, 8);
    expected.text(7, 15, "Any old reference to PWTUNE is removed and the ");
    // Row 8 from column 15: "command ", "PWTUNE 5", " is added to " (to column 43); the boot
    // file name (120 + 1 + 12 = 133 characters) does not fit the 37 cells left, so it starts
    // on row 9: 80 characters there, 53 on row 10. Its line end leaves row 10.
    expected.text(8, 15, "command PWTUNE 5 is added to ");
    const std::string file_name = dos + "\\AUTOEXEC.BAT";
    expected.text(9, 1, file_name.substr(0, 80)).text(10, 1, file_name.substr(80));
    // Row 10 from column 15: the text of 44 characters over it (to column 58), then the boot
    // directory (121 characters) does not fit the 22 cells left: row 11, then 41 on row 12.
    expected.text(10, 15, "   The program PWTUNE.EXE will be copied to ");
    const std::string boot_directory = dos + "\\";
    expected.text(11, 1, boot_directory.substr(0, 80)).text(12, 1, boot_directory.substr(80));
    expected.text(23, 1, "Press any key to continue   ").cursor(23, 29);
    EXPECT_EQ(installed.screen, expected.dump());
    EXPECT_EQ(installed.temporary, "PWTUNE 5\r\n");
}

// The boot directory is printed as it stands: bytes 1 to 12 and "\" act as the console's
// control codes. Printed from row 8 and from row 10: 7 rings, 9 and 10 move on, 11 homes, 12
// blanks the text window and homes. Of the screen only the last "\" (row 1) and the final
// prompt stay.
TEST(Screens, ControlCodesInTheBootDirectoryActOnTheConfirmationScreen) {
    std::string bytes;
    for (int b = 1; b <= 126; ++b) bytes.push_back(static_cast<char>(b));
    InstallerHost host;
    InstallerRun installed = host.run({bytes});
    ScreenGrid expected;
    expected.text(1, 1, "\\").text(23, 1, "Press any key to continue   ").cursor(23, 29).bells(2);
    EXPECT_EQ(installed.screen, expected.dump());
}

}  // namespace
}  // namespace pwboot
