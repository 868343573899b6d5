// A signal that was ignored when the program started stays ignored: nohup ignores HUP, a
// shell ignores INT and QUIT for its background jobs, a parent may ignore PIPE. SIGXFSZ the
// program ignores itself, so that a write beyond the file-size limit fails instead. Each is
// sent to pwboot on a pseudo-terminal while it waits at its question; the run then goes on
// to the end that Y gives, with the terminal as found. The signals of a fault are the
// exception: the kernel ends a faulting process whatever their disposition, so the program
// handles them even when ignored, and gives the terminal back.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/pty_process.h"
#include "tests/support/temp_directory.h"
#include "tests/support/terminal_modes.h"

namespace {

using namespace pw::testing;

constexpr int screen_rows = 25;

struct IgnoredSignal {
    const char* name;
    int number;
    bool ignored_at_start;  // else ignored by the program itself
};

const IgnoredSignal ignored_signals[] = {
    {"HUP (nohup)", SIGHUP, true},
    {"INT (a background job)", SIGINT, true},
    {"QUIT (a background job)", SIGQUIT, true},
    {"PIPE (ignored by the parent)", SIGPIPE, true},
    {"TERM", SIGTERM, true},
    {"USR1", SIGUSR1, true},
    {"XFSZ", SIGXFSZ, false},
};

PtyOptions pwboot_options(const TempDirectory& directory, int ignored_at_start) {
    PtyOptions options;
    options.arguments = {"C:", "5"};
    options.settings = {{"TERM", "xterm"}, {"PW_CARD", "sim"}};
    options.working_directory = directory.path().string();
    if (ignored_at_start != 0) options.ignored_signals = {ignored_at_start};
    return options;
}

void to_the_question(PtyProcess& run) {
    ASSERT_TRUE(run.wait_for("\x1b[6n"));
    run.type("\x1b[1;1R");
    ASSERT_TRUE(run.wait_for("Press  Y   or  N"));
    ASSERT_TRUE(run.wait_for_modes([](const termios& t) { return (t.c_lflag & ICANON) == 0; }));
}

TEST(IgnoredSignals, SentAtTheQuestionTheyChangeNothing) {
    for (const IgnoredSignal& signal : ignored_signals) {
        SCOPED_TRACE(signal.name);
        TempDirectory directory;
        write_file(directory / "AUTOEXEC.BAT", "ECHO OFF\r\n");
        PtyProcess run(built_program("pwboot"),
                       pwboot_options(directory, signal.ignored_at_start ? signal.number : 0));
        to_the_question(run);
        ASSERT_EQ(::kill(run.pid(), signal.number), 0);
        // A signal that ended the run would leave no final prompt after Y.
        run.type("y");
        ASSERT_TRUE(run.wait_for("Press any key to continue")) << run.output();
        run.type("x");
        EXPECT_EQ(run.wait_exit(), 0);
        EXPECT_EQ(read_file(directory / "PWTEMP.BAT"), "ECHO OFF\r\nPWTUNE 5\r\n");
        EXPECT_TRUE(same_input_modes(run.modes(), run.modes_at_start()));
        EXPECT_EQ(describe(output_modes_after(run.output(), screen_rows)), "as found");
    }
}

TEST(IgnoredSignals, FaultSignalsIgnoredAtStartEndTheRunWithTheTerminalGivenBack) {
    for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        SCOPED_TRACE(number);
        TempDirectory directory;
        write_file(directory / "AUTOEXEC.BAT", "ECHO OFF\r\n");
        PtyProcess run(built_program("pwboot"), pwboot_options(directory, number));
        to_the_question(run);
        ASSERT_EQ(::kill(run.pid(), number), 0);
        EXPECT_EQ(run.wait_exit(), 128 + number);
        EXPECT_TRUE(same_input_modes(run.modes(), run.modes_at_start()));
        EXPECT_EQ(describe(output_modes_after(run.output(), screen_rows)), "as found");
    }
}

}  // namespace
