// Where pwtune's report lands follows the terminal's answer to the question for its cursor,
// read in full: every digit of the row and column (9 among them), and a row or column of 0,
// which no cell has, taken as 1. The report starts with a new line, so it begins on the row
// below the answer's; its last line end on the window's bottom row (24) scrolls the window.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.h"
#include "tests/support/pty_process.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;

const std::string frame_top = "\u250C";

struct Placement {
    int frame_row = 0;  // the row of the report's top left corner, 0 when none
    std::string cursor;
};

Placement placement_in(const std::string& dump) {
    Placement placement;
    std::size_t at = 0;
    for (int row = 1; at < dump.size(); ++row) {
        std::size_t end = dump.find('\n', at);
        std::string line = dump.substr(at, end - at);
        if (line.rfind("cursor ", 0) == 0) placement.cursor = line;
        if (placement.frame_row == 0 && line.rfind(frame_top, 0) == 0) placement.frame_row = row;
        at = end + 1;
    }
    return placement;
}

TEST(CursorAnswer, TheReportStartsBelowTheRowTheTerminalAnswered) {
    struct Row {
        const char* answer;  // ESC [ answer R
        int frame_row;
        const char* cursor;
    } rows[] = {
        {"1;1", 2, "cursor 7 1"},
        {"0;1", 2, "cursor 7 1"},  // row 0 is row 1
        {"0;0", 2, "cursor 7 1"},
        {"9;19", 10, "cursor 15 1"},
        {"5;9", 6, "cursor 11 1"},
        // Rows 20 to 24, then the line end on row 24 scrolls them up one.
        {"19;9", 19, "cursor 24 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer);
        TempDirectory directory;
        PtyOptions options;
        options.arguments = {"5"};
        options.settings = {{"PW_CARD", "sim"},
                            {"TERM", "xterm"},  // a terminal that places its cursor
                            {"PW_SCREEN_DUMP", (directory / "screen.txt").string()}};
        PtyProcess run(built_program("pwtune"), options);
        ASSERT_TRUE(run.wait_for("\x1b[6n"));
        run.type("\x1b[" + std::string(row.answer) + "R");
        ASSERT_EQ(run.wait_exit(), 0) << run.output();
        Placement placement = placement_in(read_file(directory / "screen.txt"));
        EXPECT_EQ(placement.frame_row, row.frame_row);
        EXPECT_EQ(placement.cursor, row.cursor);
        // No cell of row or column 0 is ever addressed.
        EXPECT_EQ(run.output().find("\x1b[0;"), std::string::npos) << run.output();
        EXPECT_EQ(run.output().find(";0H"), std::string::npos) << run.output();
    }
}

}  // namespace
