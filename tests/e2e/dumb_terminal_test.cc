// A terminal whose TERM is dumb, empty or unset cannot place a cursor: it gets what a
// redirected standard output gets (the printed bytes, in the output encoding that PW_OUTPUT
// asks for), with no escape sequence and no question for the cursor, so nothing waits for an
// answer that such a terminal never gives. Keys are still read from it as from any terminal.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/dos_lines.h"
#include "tests/support/process.h"
#include "tests/support/pty_process.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;

struct TermRow {
    const char* name;
    std::optional<std::string> term;
};

const TermRow cursorless_terminals[] = {
    {"dumb", "dumb"},
    {"empty", ""},
    {"unset", std::nullopt},
};

TEST(DumbTerminal, PwtunePrintsItsReportAsBytes) {
    for (const auto& row : cursorless_terminals) {
        SCOPED_TRACE(row.name);
        for (const char* output : {"cp437", "utf-8"}) {
            SCOPED_TRACE(output);
            PtyOptions options;
            options.arguments = {"5"};
            options.term = row.term;
            options.settings = {{"PW_CARD", "sim"}, {"PW_OUTPUT", output}};
            PtyProcess run(built_program("pwtune"), options);
            EXPECT_EQ(run.wait_exit(), 0);
            const std::string& shown = run.output();
            EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
            // The left border: 179 (B3h) as a byte, or as U+2502 in UTF-8.
            std::string line = std::string(output) == "cp437" ? "\xB3" : "\u2502";
            const std::string border = line;
            line += "     Force Set is 5        ";
            line += border;
            EXPECT_NE(shown.find(line), std::string::npos) << shown;
        }
    }
}

TEST(DumbTerminal, PwbootTakesItsKeysFromIt) {
    for (const auto& row : cursorless_terminals) {
        SCOPED_TRACE(row.name);
        TempDirectory directory;
        write_file(directory / "AUTOEXEC.BAT", dos_lines({"ECHO OFF"}));
        PtyOptions options;
        options.arguments = {"C:", "5"};
        options.term = row.term;
        options.working_directory = directory.path().string();
        PtyProcess run(built_program("pwboot"), options);
        ASSERT_TRUE(run.wait_for("Press  Y   or  N")) << run.output();
        run.type("y");
        ASSERT_TRUE(run.wait_for("Press any key")) << run.output();
        run.type("x");
        EXPECT_EQ(run.wait_exit(), 0);
        EXPECT_EQ(run.output().find('\x1b'), std::string::npos) << run.output();
        EXPECT_EQ(read_file(directory / "PWTEMP.BAT"), dos_lines({"ECHO OFF", "PWTUNE 5"}));
    }
}

}  // namespace
