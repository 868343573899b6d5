// A signal that was ignored when the program started stays ignored: nohup ignores HUP, a
// shell ignores INT and QUIT for its background jobs, a parent may ignore PIPE. SIGXFSZ the
// program ignores itself, so that a write beyond the file-size limit fails instead. Each is
// sent to pwboot on a pseudo-terminal while it waits at its question; the run then goes on
// to the end that Y gives, with the terminal as found. The signals of a fault too stay
// ignored when another process sends them; but a fault of the program ends it whatever their
// disposition, so the program handles them even when ignored, and gives the terminal back.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/pty_process.h"
#include "tests/support/temp_directory.h"
#include "tests/support/terminal_modes.h"

namespace {

using namespace pw::testing;

constexpr int screen_rows = 25;

enum class Sender { kill, sigqueue };

struct IgnoredSignal {
    const char* name;
    int number;
    bool ignored_at_start;  // else ignored by the program itself
    Sender sender = Sender::kill;
};

const IgnoredSignal ignored_signals[] = {
    {"HUP (nohup)", SIGHUP, true},
    {"INT (a background job)", SIGINT, true},
    {"QUIT (a background job)", SIGQUIT, true},
    {"PIPE (ignored by the parent)", SIGPIPE, true},
    {"TERM", SIGTERM, true},
    {"USR1", SIGUSR1, true},
    {"XFSZ", SIGXFSZ, false},
    // Fault signals that no fault raised.
    {"SEGV (kill -SEGV)", SIGSEGV, true},
    {"SEGV (sigqueue)", SIGSEGV, true, Sender::sigqueue},
    {"BUS", SIGBUS, true},
    {"FPE", SIGFPE, true},
    {"ILL", SIGILL, true},
    {"ABRT (kill -ABRT)", SIGABRT, true},
    {"TRAP", SIGTRAP, true},
    {"SYS", SIGSYS, true},
};

int send(pid_t pid, const IgnoredSignal& signal) {
    if (signal.sender == Sender::kill) return ::kill(pid, signal.number);
    return ::sigqueue(pid, signal.number, sigval{});
}

PtyOptions pwboot_options(const TempDirectory& directory, int ignored_at_start) {
    PtyOptions options;
    options.arguments = {"C:", "5"};
    // A sanitizer build's runtime would take the fault signals for itself before the program
    // starts, and so see none of them ignored: it leaves them as they were.
    options.settings = {{"TERM", "xterm"},
                        {"PW_CARD", "sim"},
                        {"ASAN_OPTIONS",
                         "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
                         "handle_sigill=0:handle_abort=0"}};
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
        ASSERT_EQ(send(run.pid(), signal), 0);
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

// The fault comes from the fault injector, preloaded: the key '!' read at the question makes
// it (a read of address 0, a division by zero, an illegal instruction; abort, which the
// program raises itself).
struct Fault {
    const char* how;
    int number;
};

const Fault faults[] = {
    {"segv", SIGSEGV},
    {"fpe", SIGFPE},
    {"ill", SIGILL},
    {"abort", SIGABRT},
};

TEST(IgnoredSignals, AFaultEndsTheRunWithTheTerminalGivenBackThoughItsSignalWasIgnored) {
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.how);
        TempDirectory directory;
        write_file(directory / "AUTOEXEC.BAT", "ECHO OFF\r\n");
        PtyOptions options = pwboot_options(directory, fault.number);
        options.settings["LD_PRELOAD"] = PW_FAULT_INJECTOR;
        options.settings["PW_FAULT_CRASH"] = fault.how;
        // A sanitizer build: its runtime need not be loaded first.
        options.settings["ASAN_OPTIONS"] += ":verify_asan_link_order=0:detect_leaks=0";
        PtyProcess run(built_program("pwboot"), options);
        to_the_question(run);
        run.type("!");
        EXPECT_EQ(run.wait_exit(), 128 + fault.number) << run.output();
        EXPECT_FALSE(std::filesystem::exists(directory / "PWTEMP.BAT"));
        EXPECT_TRUE(same_input_modes(run.modes(), run.modes_at_start()));
        EXPECT_EQ(describe(output_modes_after(run.output(), screen_rows)), "as found");
    }
}

}  // namespace
