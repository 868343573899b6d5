// pwboot stopped at its question (SIGTSTP, as kill -TSTP or a shell's suspend sends it) and
// continued: while stopped the terminal is the shell's as it was found (input modes, cursor
// shown, autowrap on, whole scrolling region); after the continue the program has the
// terminal again, raw and with the cursor hidden, the screen drawn anew with the question on
// it, and a Y typed then is taken at once, without echo or Enter. In a process group that no
// shell can continue the kernel drops the stop: the program goes on as if none had come.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <filesystem>
#include <string>

#include "tests/support/process.h"
#include "tests/support/pty_process.h"
#include "tests/support/temp_directory.h"
#include "tests/support/terminal_modes.h"

namespace {

using namespace pw::testing;

constexpr int screen_rows = 25;
const std::string boot_file = "ECHO OFF\r\nPATH C:\\DOS\r\n";
const std::string rewritten = "ECHO OFF\r\nPATH C:\\DOS\r\nPWTUNE 5\r\n";
const std::string question = "Press  Y   or  N";
const std::string final_prompt = "Press any key to continue";

PtyOptions pwboot_options(const TempDirectory& directory, bool as_job) {
    PtyOptions options;
    options.arguments = {"C:", "5"};
    options.settings = {{"TERM", "xterm"}, {"PW_CARD", "sim"}};
    options.working_directory = directory.path().string();
    options.as_job = as_job;
    return options;
}

// Starts pwboot and waits at its question, the cursor answered at the bottom row so that the
// window scrolls and the scrolling region is set.
void to_the_question(PtyProcess& run) {
    ASSERT_TRUE(run.wait_for("\x1b[6n"));
    run.type("\x1b[25;1R");
    ASSERT_TRUE(run.wait_for(question)) << run.output();
}

bool raw(const termios& modes) {
    return (modes.c_lflag & (ICANON | ECHO)) == 0;
}

// Y taken at once, the final prompt shown, a key to end: PWTEMP.BAT written and the terminal
// as found.
void answered_and_ended(PtyProcess& run, const TempDirectory& directory, std::size_t from) {
    run.type("y");
    ASSERT_TRUE(run.wait_for(final_prompt, std::chrono::milliseconds(10000), from))
        << run.output().substr(from);
    run.type("x");
    EXPECT_EQ(run.wait_exit(), 0);
    EXPECT_EQ(read_file(directory / "PWTEMP.BAT"), rewritten);
    EXPECT_TRUE(same_input_modes(run.modes(), run.modes_at_start()));
    EXPECT_EQ(describe(output_modes_after(run.output(), screen_rows)), "as found");
}

TEST(StopAndContinue, TerminalGivenBackWhileStoppedAndTakenAgainAfter) {
    TempDirectory directory;
    write_file(directory / "AUTOEXEC.BAT", boot_file);
    PtyProcess run(built_program("pwboot"), pwboot_options(directory, true));
    to_the_question(run);
    ASSERT_TRUE(run.wait_for_modes(raw));  // the keyboard reads raw from its first poll on

    ASSERT_EQ(::kill(run.pid(), SIGTSTP), 0);
    ASSERT_TRUE(run.wait_stopped()) << run.output();
    EXPECT_TRUE(same_input_modes(run.modes(), run.modes_at_start()));
    EXPECT_EQ(describe(output_modes_after(run.output(), screen_rows)), "as found");

    const std::size_t continued = run.output().size();
    run.continue_in_foreground();
    // The screen drawn anew: the question again, after the continue.
    ASSERT_TRUE(run.wait_for(question, std::chrono::milliseconds(10000), continued))
        << run.output().substr(continued);
    ASSERT_TRUE(run.wait_for("\x1b[?25l", std::chrono::milliseconds(10000), continued));
    EXPECT_TRUE(raw(run.modes()));
    OutputModes taken = output_modes_after(run.output(), screen_rows);
    EXPECT_FALSE(taken.cursor_shown);
    EXPECT_FALSE(taken.autowrap);
    EXPECT_FALSE(taken.whole_region);  // the text window scrolls within its region again

    answered_and_ended(run, directory, run.output().size());
}

TEST(StopAndContinue, StopWithoutAShellIsDroppedAndTheRunGoesOn) {
    TempDirectory directory;
    write_file(directory / "AUTOEXEC.BAT", boot_file);
    PtyProcess run(built_program("pwboot"), pwboot_options(directory, false));
    to_the_question(run);
    ASSERT_TRUE(run.wait_for_modes(raw));
    const std::size_t before = run.output().size();
    ASSERT_EQ(::kill(run.pid(), SIGTSTP), 0);
    // Given back for the stop that did not come, then taken again: the question stands.
    ASSERT_TRUE(run.wait_for(question, std::chrono::milliseconds(10000), before));
    ASSERT_TRUE(run.wait_for("\x1b[?25l", std::chrono::milliseconds(10000), before));
    EXPECT_TRUE(raw(run.modes()));
    answered_and_ended(run, directory, run.output().size());
}

}  // namespace
