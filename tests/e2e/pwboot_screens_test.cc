// pwboot's screens on a headless display, compared cell by cell with screens built from
// their layout: the frames' rows and columns, and each text at its row and column.
#include "tests/support/pwboot_screens.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "tests/support/pwboot_run.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;

namespace fs = std::filesystem;

class PwbootScreens : public ::testing::Test {
  protected:
    PwbootRun run(std::vector<std::string> tail, std::string keys,
                  std::map<std::string, std::string> settings = {}) {
        return run_pwboot(directory.path(),
                          {std::move(tail), std::move(keys), std::move(settings)});
    }

    TempDirectory directory;
};

TEST_F(PwbootScreens, UsageMessageForAnEmptyTail) {
    ScreenGrid expected;
    expected.text(1, 1, "you must run PWDEPLOY").cursor(2, 1);
    for (const auto& arguments : {std::vector<std::string>{}, std::vector<std::string>{"   "}}) {
        PwbootRun ended = run(arguments, "");
        EXPECT_EQ(ended.exit_status, 0);
        EXPECT_EQ(ended.screen, expected.dump());
    }
    EXPECT_FALSE(fs::exists(directory / "PWTEMP.BAT"));
}

TEST_F(PwbootScreens, InformationScreenWaitsAtTheQuestion) {
    // The input ends while the question stands: the program ends there.
    PwbootRun ended = run({"C:", "5"}, "");
    EXPECT_EQ(ended.exit_status, 0);
    EXPECT_EQ(ended.screen, information_screen().dump());
}

TEST_F(PwbootScreens, OtherKeysRingTheBellAndTheQuestionStays) {
    // q, Enter, Esc, and a NUL and a ";": from redirected input each byte is a key of its
    // own, so five bells.
    PwbootRun ended = run({"C:", "5"}, std::string("q\r\x1b") + '\0' + ";");
    EXPECT_EQ(ended.screen, information_screen().bells(5).dump());
}

TEST_F(PwbootScreens, NShowsTheCancellationScreenAndWritesNothing) {
    for (const char* key : {"n", "N", "xn"}) {
        SCOPED_TRACE(key);
        PwbootRun ended = run({"C:", "5"}, key);
        EXPECT_EQ(ended.exit_status, 0);
        EXPECT_EQ(ended.screen, cancellation_screen().bells(key[0] == 'x' ? 1 : 0).dump());
        EXPECT_FALSE(fs::exists(directory / "PWTEMP.BAT"));
    }
}

TEST_F(PwbootScreens, NThenAKeyEndsAfterTheCancellationScreen) {
    PwbootRun ended = run({"C:"}, "nz");
    EXPECT_EQ(ended.screen, cancellation_screen().dump());
}

TEST_F(PwbootScreens, YShowsTheConfirmationScreenAndTheFinalPrompt) {
    for (const char* key : {"y", "Y"}) {
        SCOPED_TRACE(key);
        PwbootRun ended = run({"c:", "5"}, key);
        EXPECT_EQ(ended.exit_status, 0);
        EXPECT_EQ(ended.screen, confirmation_screen("PWTUNE 5", "C:\\").dump());
    }
}

TEST_F(PwbootScreens, ADisplayTooSmallForTheFirstFrameFailsBeforeTheHandlerIsArmed) {
    // Frame 1 reaches row 10: on 8 rows its locate fails, before the handler is armed.
    PwbootRun ended = run({"C:", "5"}, "", {{"PW_SCREEN_SIZE", "80x8"}});
    EXPECT_EQ(ended.exit_status, 0);
    EXPECT_NE(ended.screen.find("Illegal function call in line 0 of module PWBOOT   at address "),
              std::string::npos)
        << ended.screen;
}

TEST_F(PwbootScreens, AFailureAfterTheHandlerIsArmedGivesTheShortReport) {
    // On 15 rows the first frame fits; frame 2 (rows 12 to 17) does not: code 5, stage 0.
    PwbootRun ended = run({"C:", "5"}, "", {{"PW_SCREEN_SIZE", "80x15"}});
    EXPECT_EQ(ended.exit_status, 0);
    EXPECT_EQ(ended.screen, short_report(5, 15).dump());
}

}  // namespace
