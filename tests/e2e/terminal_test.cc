// The programs in a real terminal (tmux, 80 x 25, UTF-8).
#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/temp_directory.h"
#include "tests/support/tmux.h"

namespace {

using pw::testing::built_program;
using pw::testing::shell_quote;
using pw::testing::TmuxSession;

// Lines of a captured screen.
std::vector<std::string> lines_of(const std::string& screen) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= screen.size()) {
        auto end = screen.find('\n', at);
        if (end == std::string::npos) end = screen.size();
        lines.push_back(screen.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The terminal's state after the program ended, as the shell sees it.
const std::string after = "; stty -a | tr ' ' '\\n' | grep -x -e echo -e icanon | tr '\\n' ' '";

TEST(Terminal, PwtuneReportBelowWhatTheScreenShowedAndTerminalRestored) {
    SKIP_WITHOUT_TMUX();
    TmuxSession session("printf 'one\\ntwo\\n'; PW_CARD=sim " +
                        shell_quote(built_program("pwtune")) + " 5" + after);
    ASSERT_TRUE(session.wait_for("icanon echo")) << session.screen();
    auto lines = lines_of(session.screen());
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "one");
    EXPECT_EQ(lines[1], "two");
    EXPECT_EQ(lines[2], "");  // the report's empty first line
    EXPECT_EQ(lines[3], "┌───────────────────────────┐");
    EXPECT_EQ(lines[4], "│        TARVIK LABS        │");
    EXPECT_EQ(lines[5], "│  Portwise Tri Selftuner   │");
    EXPECT_EQ(lines[6], "│     Force Set is 5        │");
    EXPECT_EQ(lines[7], "└───────────────────────────┘");
    EXPECT_EQ(lines[8].rfind("icanon echo", 0), 0u);  // raw mode off again
    EXPECT_EQ(session.pane("#{cursor_flag}"), "1");
    EXPECT_EQ(session.pane("#{scroll_region_upper},#{scroll_region_lower}"), "0,24");
}

TEST(Terminal, PwtuneStartedOnTheLastRowScrollsOnce) {
    SKIP_WITHOUT_TMUX();
    // 24 lines put the cursor on row 25; the report then starts on row 24 after one scroll.
    TmuxSession session("for i in $(seq 1 24); do echo line$i; done; PW_CARD=sim " +
                        shell_quote(built_program("pwtune")) + "; sleep 0.2; tput cup 0 0");
    ASSERT_TRUE(session.wait_for("└")) << session.screen();
    auto lines = lines_of(session.screen());
    EXPECT_EQ(lines[0], "line8");  // 7 scrolled away: one at start, then six report lines
    EXPECT_EQ(lines[23 - 6], "");  // row 18: the empty first line
}

TEST(Terminal, PwbootKeysWithoutCharactersRingTheBellAndYGoesOn) {
    SKIP_WITHOUT_TMUX();
    pw::testing::TempDirectory directory;
    TmuxSession session("cd " + shell_quote(directory.path().string()) + "; " +
                        shell_quote(built_program("pwboot")) + " C: 5" + after);
    ASSERT_TRUE(session.wait_for("Press  Y   or  N")) << session.screen();
    session.send_keys("F1 Up Down Left Right Home End PageUp PageDown IC DC q");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(session.screen().find("Is it ok to modify the Autoexec.BAT file?"),
              std::string::npos);
    session.send_keys("y");
    ASSERT_TRUE(session.wait_for("Press any key to continue")) << session.screen();
    EXPECT_NE(session.screen().find("command PWTUNE 5 is added to C:\\AUTOEXEC.BAT"),
              std::string::npos);
    session.send_keys("Enter");
    ASSERT_TRUE(session.wait_for("icanon echo")) << session.screen();
    EXPECT_EQ(session.pane("#{cursor_flag}"), "1");
    EXPECT_EQ(pw::testing::read_file(directory / "PWTEMP.BAT"), "PWTUNE 5\r\n");
}

}  // namespace
