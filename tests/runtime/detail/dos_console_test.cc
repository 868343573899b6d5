// Direct console output of the services (the error report, the exit prompt, the start-up
// texts) and the exit prompt's wait for a key, on the console and with redirected streams.
#include "runtime/detail/dos_console.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/console.h"
#include "runtime/errors.h"
#include "runtime/program.h"
#include "tests/support/console_host.h"

namespace pw {
namespace {

using host::CellPosition;
using testing::ConsoleHost;
using testing::ConsoleHostOptions;

// Start row 3, column 5: the first CR LF leads to row 4, column 1, where ABC lands, and the second
// leaves the cursor at row 5, column 1. The print after it shows that dos_write and the console
// share one cursor.
TEST(DosWrite, OnTheConsoleWritesAtTheCursorAndMovesIt) {
    ConsoleHost screen;
    start_console();
    locate(3, 5);
    dos_write("\r\nABC\r\n");
    EXPECT_EQ(screen.row(4), "ABC");
    EXPECT_EQ(screen.cursor(), (CellPosition{5, 1}));
    print_text("x", false);  // the console goes on from there
    EXPECT_EQ(screen.row(5), "x");
    EXPECT_EQ(screen.output(), "");
}

// The text starts on row 25, so the line feed has no row below it and everything moves up by one:
// "status" from row 25 to 24, and "top" off the screen.
TEST(DosWrite, LineFeedOnTheLastRowScrollsTheWholeScreen) {
    ConsoleHost screen;
    start_console();
    locate(1, 1);
    print_text("top", false);
    locate(25, 1);
    print_text("status", false);
    dos_write("\r\nX");  // a teletype knows no text window
    EXPECT_EQ(screen.row(24), "status");
    EXPECT_EQ(screen.row(25), "X");
    // Row 1 would still hold "top" if just a window below it had scrolled.
    EXPECT_EQ(screen.row(1), "");
    EXPECT_EQ(screen.cursor(), (CellPosition{25, 2}));
}

// From row 24 the line feed can still go down to row 25, so nothing scrolls and "report" stays
// where it was printed.
TEST(DosWrite, LineFeedOnTheWindowBottomGoesToRowH) {
    ConsoleHost screen;
    start_console();
    locate(24, 1);
    print_text("report", false);
    dos_write("\r\nprompt");
    EXPECT_EQ(screen.row(24), "report");
    EXPECT_EQ(screen.row(25), "prompt");
}

// A backspace moves the cursor one column left, never past column 1; with a wrap pending (the
// cursor after column W) it goes to column W - 1. What follows is written there.
TEST(DosWrite, BackspaceMovesOneColumnLeftAndStopsAtTheFirst) {
    struct Row {
        std::string written;
        std::string row_text;
        int column;  // of the cursor after it
    };
    const Row rows[] = {
        {"ABCD\bx", "ABCx", 5},
        {"AB\b\bx", "xB", 2},
        {"\bx", "x", 2},
        {"A\b\b\bx", "x", 2},
        {std::string(80, 'a') + "\by", std::string(78, 'a') + "ya", 80},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row_text);
        ConsoleHost screen;
        start_console();
        locate(3, 1);
        dos_write(row.written);
        EXPECT_EQ(screen.row(3), row.row_text);
        EXPECT_EQ(screen.cursor(), (CellPosition{3, row.column}));
    }
}

TEST(DosWrite, RedirectedOutputGetsTheBytes) {
    ConsoleHost screen(ConsoleHostOptions{.stdout_redirected = true});
    start_console();
    dos_write("\r\nError\r\n");
    EXPECT_EQ(screen.output(), "\r\nError\r\n");
    // The bytes go to the redirected stream instead of the screen, so the row after the CR LF
    // stays empty.
    EXPECT_EQ(screen.row(2), "");
}

TEST(DosWaitForKey, DiscardsPendingKeysThenWaitsForOne) {
    ConsoleHost screen;
    screen.keyboard().type("abc");
    dos_wait_for_key();
    EXPECT_EQ(screen.keyboard().discards(), 1);
    EXPECT_EQ(screen.keyboard().waits(), 1);
}

constexpr ProgramInfo tune{.module_name = "PWTUNE  ", .keeps_statement_table = false};

TEST(ProgramOnTheConsole, UntrappedFailureShowsReportEmptyLineAndExitPrompt) {
    ConsoleHost screen(ConsoleHostOptions{.cursor = {3, 1}});
    run_program(tune, [] {
        // The line end of this print puts the cursor on row 4, which the report's own CR LF then
        // leaves blank.
        print_text("before", true);
        raise_error(error::illegal_function_call);
    });
    EXPECT_EQ(screen.row(3), "before");
    EXPECT_EQ(screen.row(4), "");  // the report's leading CR LF
    // 21 characters of error text, 11 of " in module " and the 8 of the padded name make 40; the
    // rest of the row is not compared.
    EXPECT_EQ(screen.row(5).substr(0, 40), "Illegal function call in module PWTUNE  ");
    EXPECT_EQ(screen.row(6), "");
    EXPECT_EQ(screen.row(7), "Hit any key to return to system");
    EXPECT_EQ(screen.row(8), "");
    EXPECT_EQ(screen.keyboard().waits(), 1);
    EXPECT_EQ(screen.cursor(), (CellPosition{8, 1}));  // after the prompt's closing CR LF
    EXPECT_TRUE(screen.display().cursor_visible());
    EXPECT_EQ(screen.output(), "");
}

TEST(ProgramOnTheConsole, RegularEndShowsTheCursorWhereThePrintingStopped) {
    ConsoleHost screen;
    run_program(tune, [] {
        EXPECT_FALSE(host::current().display->dump().empty());
        print_text(std::string(80, 'a'), false);
    });
    EXPECT_TRUE(screen.display().cursor_visible());
    EXPECT_EQ(screen.cursor(), (CellPosition{1, 81}));  // the dump's W + 1 while wrap pends
    EXPECT_EQ(screen.keyboard().waits(), 0);
}

TEST(ProgramOnTheConsole, CursorIsHiddenWhileTheProgramRuns) {
    ConsoleHost screen;
    // Starts as true so that the test also fails if the program body never runs.
    bool visible = true;
    run_program(tune, [&] { visible = screen.display().cursor_visible(); });
    EXPECT_FALSE(visible);
}

}  // namespace
}  // namespace pw
