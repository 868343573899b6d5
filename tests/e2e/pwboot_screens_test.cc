// pwboot's screens on a headless display, compared cell by cell with screens built from
// their layout: the frames' rows and columns, and each text at its row and column.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/process.h"
#include "tests/support/screen_grid.h"

namespace {

using pw::testing::ProcessOptions;
using pw::testing::ScreenGrid;

namespace fs = std::filesystem;

struct Ended {
    std::string screen;  // the dump
    std::string out;
    int exit_status;
};

class PwbootScreens : public ::testing::Test {
protected:
    PwbootScreens() {
        directory = fs::temp_directory_path() /
                    ("pwboot_screens_" + std::to_string(::getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory);
        fs::create_directories(directory);
    }
    ~PwbootScreens() override { fs::remove_all(directory); }

    Ended run(std::vector<std::string> arguments, std::string keys,
              std::map<std::string, std::string> settings = {}) {
        ProcessOptions options;
        options.arguments = std::move(arguments);
        options.input = std::move(keys);
        options.working_directory = directory.string();
        auto dump = directory / "screen.txt";
        options.settings = {{"PW_SCREEN", "headless"}, {"PW_SCREEN_DUMP", dump.string()}};
        options.settings.merge(settings);
        auto result = pw::testing::run_process(pw::testing::built_program("pwboot"), options);
        std::ifstream in(dump);
        std::stringstream text;
        text << in.rdbuf();
        return {text.str(), result.out, result.exit_status};
    }

    fs::path directory;
};

ScreenGrid information_screen() {
    ScreenGrid grid;
    grid.text(1, 1, "Tarvik Labs               Portwise Tri Selftuner              INSTALLATION");
    grid.frame(3, 13, 55, 8);
    grid.text(5, 15, "When you start your computer, PWTUNE.EXE must be");
    grid.text(6, 15, "   run to program the Portwise Tri Selftuner.");
    grid.text(8, 15, "The disk which you use to 'boot' your computer will");
    grid.text(9, 15, "   be told to do this automatically.");
    grid.frame(12, 13, 55, 6);
    grid.text(13, 15, "No memory is reserved by PWTUNE.  No TSR or driver");
    grid.text(14, 15, "is used.  Pwtune.exe programs the card and then");
    grid.text(15, 15, "terminates normally. ");
    grid.text(16, 15, "    I/O addresses 200-202 hex are used by the card.");
    grid.frame(19, 13, 55, 5);
    grid.text(20, 20, "Is it ok to modify the Autoexec.BAT file?");
    grid.text(22, 32, "Press  Y   or  N  ");
    grid.cursor(22, 32 + 18);  // behind the prompt
    return grid;
}

TEST_F(PwbootScreens, UsageMessageForAnEmptyTail) {
    ScreenGrid expected;
    expected.text(1, 1, "you must run PWDEPLOY").cursor(2, 1);
    for (auto arguments : {std::vector<std::string>{}, std::vector<std::string>{"   "}}) {
        Ended ended = run(arguments, "");
        EXPECT_EQ(ended.exit_status, 0);
        EXPECT_EQ(ended.screen, expected.dump());
    }
    EXPECT_FALSE(fs::exists(directory / "PWTEMP.BAT"));
}

TEST_F(PwbootScreens, InformationScreenWaitsAtTheQuestion) {
    // The input ends while the question stands: the program ends there.
    Ended ended = run({"C:", "5"}, "");
    EXPECT_EQ(ended.exit_status, 0);
    EXPECT_EQ(ended.screen, information_screen().dump());
}

TEST_F(PwbootScreens, OtherKeysRingTheBellAndTheQuestionStays) {
    // q, Enter, Esc, and a NUL and a ";": from redirected input each byte is a key of its
    // own, so five bells.
    Ended ended = run({"C:", "5"}, std::string("q\r\x1b") + '\0' + ";");
    EXPECT_EQ(ended.screen, information_screen().bells(5).dump());
}

ScreenGrid cancellation_screen() {
    const char* lines[] = {
        "The normal installation has been terminated.  No changes",
        "  were made to your boot disk.",
        "",
        "You may run PWDEPLOY again to make a normal installation.",
        "",
        "If you do not elect to program the Portwise Tri Selftuner ",
        "   using Autoexec.Bat, then you must run PWTUNE from the",
        "   command prompt before using the card.  Copy PWTUNE.EXE",
        "   to the desired disk and directory from the Tarvik Labs",
        "   disk.",
        "",
        "Program PWHUB will now be executed",
        "",
        "",
        "Press any key to continue   ",
    };
    ScreenGrid grid;
    for (int row = 1; row <= 15; ++row) grid.text(row, 1, lines[row - 1]);
    return grid.cursor(15, 29);
}

TEST_F(PwbootScreens, NShowsTheCancellationScreenAndWritesNothing) {
    for (const char* key : {"n", "N", "xn"}) {
        SCOPED_TRACE(key);
        Ended ended = run({"C:", "5"}, key);
        EXPECT_EQ(ended.exit_status, 0);
        EXPECT_EQ(ended.screen, cancellation_screen().bells(key[0] == 'x' ? 1 : 0).dump());
        EXPECT_FALSE(fs::exists(directory / "PWTEMP.BAT"));
    }
}

TEST_F(PwbootScreens, NThenAKeyEndsAfterTheCancellationScreen) {
    Ended ended = run({"C:"}, "nz");
    EXPECT_EQ(ended.screen, cancellation_screen().dump());
}

ScreenGrid confirmation_screen(const std::string& command, const std::string& directory) {
    ScreenGrid grid;
    grid.frame(5, 13, 55, 8);
    grid.text(7, 15, "Any old reference to PWTUNE is removed and the ");
    grid.text(8, 15, "command " + command + " is added to " + directory + "AUTOEXEC.BAT");
    grid.text(10, 15, "   The program PWTUNE.EXE will be copied to " + directory);
    // The final prompt: two line ends from row 21 reach row 23.
    grid.text(23, 1, "Press any key to continue   ");
    return grid.cursor(23, 29);
}

TEST_F(PwbootScreens, YShowsTheConfirmationScreenAndTheFinalPrompt) {
    for (const char* key : {"y", "Y"}) {
        SCOPED_TRACE(key);
        Ended ended = run({"c:", "5"}, key);
        EXPECT_EQ(ended.exit_status, 0);
        EXPECT_EQ(ended.screen, confirmation_screen("PWTUNE 5", "C:\\").dump());
    }
}

TEST_F(PwbootScreens, ADisplayTooSmallForTheFirstFrameFailsBeforeTheHandlerIsArmed) {
    // Frame 1 reaches row 10: on 8 rows its locate fails, before the handler is armed.
    Ended ended = run({"C:", "5"}, "", {{"PW_SCREEN_SIZE", "80x8"}});
    EXPECT_EQ(ended.exit_status, 0);
    EXPECT_NE(ended.screen.find("Illegal function call in line 0 of module PWBOOT   at address "),
              std::string::npos)
        << ended.screen;
}

TEST_F(PwbootScreens, AFailureAfterTheHandlerIsArmedGivesTheShortReport) {
    // On 15 rows the first frame fits; frame 2 (rows 12 to 17) does not: code 5, stage 0.
    Ended ended = run({"C:", "5"}, "", {{"PW_SCREEN_SIZE", "80x15"}});
    EXPECT_EQ(ended.exit_status, 0);
    ScreenGrid expected(80, 15);
    expected.text(1, 1, "Unexpected error number  5 ").cursor(4, 1);
    EXPECT_EQ(ended.screen, expected.dump());
}

}  // namespace
