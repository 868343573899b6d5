// Keys typed before the terminal has answered pwboot's question for the cursor position: they
// arrive mixed with the answer, and are kept as keys, in their order, for the program to read.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/dos_lines.h"
#include "tests/support/process.h"
#include "tests/support/pty_process.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;

constexpr const char* cursor_question = "\x1b[6n";

struct TypedAheadRow {
    const char* name;
    std::string answer;  // what the terminal sends back, keys and the cursor report mixed
    bool bell;           // a key other than Y or N rings the bell at the question
};

TEST(TypedAhead, KeysBeforeAndAfterTheCursorReportAreKept) {
    const TypedAheadRow rows[] = {
        {"Y before the report", "y\x1b[3;1R", false},
        {"Y after the report", "\x1b[3;1Ry", false},
        {"Q before the report and Y after it", "q\x1b[3;1Ry", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDirectory directory;
        write_file(directory / "AUTOEXEC.BAT", dos_lines({"ECHO OFF"}));
        PtyOptions options;
        options.arguments = {"C:", "5"};
        options.working_directory = directory.path().string();
        PtyProcess pwboot(built_program("pwboot"), options);
        ASSERT_TRUE(pwboot.wait_for(cursor_question)) << pwboot.output();
        pwboot.type(row.answer);
        // Nothing more is typed until the final prompt: Y must have come from the answer.
        ASSERT_TRUE(pwboot.wait_for("Press any key to continue")) << pwboot.output();
        EXPECT_EQ(pwboot.output().find('\a') != std::string::npos, row.bell);
        pwboot.type("x");
        EXPECT_EQ(pwboot.wait_exit(), 0);
        EXPECT_EQ(read_file(directory / "PWTEMP.BAT"), dos_lines({"ECHO OFF", "PWTUNE 5"}));
    }
}

}  // namespace
