// pwtune on a headless display: where its report lands on the screen.
#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/screen_grid.h"
#include "tests/support/temp_directory.h"

namespace {

using pw::testing::ScreenGrid;

std::string run_headless(const std::string& cursor) {
    pw::testing::TempDirectory directory;
    pw::testing::ProcessOptions options;
    options.arguments = {"5"};
    options.settings = {{"PW_CARD", "sim"},
                        {"PW_SCREEN", "headless"},
                        {"PW_SCREEN_CURSOR", cursor},
                        {"PW_SCREEN_DUMP", (directory / "screen.txt").string()}};
    auto result = pw::testing::run_process(pw::testing::built_program("pwtune"), options);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, "");  // headless: nothing reaches the real standard output
    return pw::testing::read_file(directory / "screen.txt");
}

// The report's five framed lines from the given row on.
ScreenGrid& report_at(ScreenGrid& grid, int row) {
    grid.frame(row, 1, 29, 5);
    grid.text(row + 1, 2, "        TARVIK LABS        ");
    grid.text(row + 2, 2, "  Portwise Tri Selftuner   ");
    grid.text(row + 3, 2, "     Force Set is 5        ");
    return grid;
}

TEST(PwtuneScreen, FromTheTopTheReportFollowsItsEmptyFirstLine) {
    ScreenGrid expected;
    report_at(expected, 2).cursor(7, 1);
    EXPECT_EQ(run_headless("1,1"), expected.dump());
}

TEST(PwtuneScreen, StartedOnTheLastRowTheFirstLineLandsOnRow24AfterOneScroll) {
    // The empty first line is on row 24; each of the six line ends then scrolls rows 1 to
    // 24 once, so it ends on row 24 - 6 = 18 with the frame below it and row 25 untouched.
    ScreenGrid expected;
    report_at(expected, 19).cursor(24, 1);
    EXPECT_EQ(run_headless("25,1"), expected.dump());
}

}  // namespace
