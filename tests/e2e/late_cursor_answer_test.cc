// A terminal that answers the question for the cursor late (a slow link) or never: the answer
// is never echoed, never a key (no bell in pwboot) and never left in the terminal's input for
// the program that runs next; the terminal is given back as it was found.
#include <gtest/gtest.h>

#include <optional>

#include "tests/support/process.h"
#include "tests/support/pty_process.h"
#include "tests/support/temp_directory.h"

namespace {

using pw::testing::built_program;
using pw::testing::PtyOptions;
using pw::testing::PtyProcess;
using Milliseconds = std::chrono::milliseconds;

const std::string cursor_question = "\x1b[6n";

struct Answer {
    const char* name;
    std::optional<Milliseconds> after;  // nothing: the terminal never answers
};

// The start waits 150 ms for the answer; these come later, or not at all.
const Answer answers[] = {
    {"after 300 ms", Milliseconds(300)},
    {"after 1 s", Milliseconds(1000)},
    {"never", std::nullopt},
};

// After the end: nothing waits in the terminal's input, the answer was never shown, no bell
// rang, and the terminal has its line editing and echo back.
void expect_terminal_left_clean(PtyProcess& run, const std::string& answer) {
    run.pump(Milliseconds(100));  // an answer that came after the end would be there by now
    EXPECT_EQ(run.unread_input(), 0);
    EXPECT_EQ(run.output().find(answer.substr(1)), std::string::npos) << "the answer was echoed";
    EXPECT_EQ(run.output().find('\a'), std::string::npos) << "a bell rang";
    EXPECT_TRUE(run.modes().c_lflag & ICANON);
    EXPECT_TRUE(run.modes().c_lflag & ECHO);
}

TEST(LateCursorAnswer, PwtuneLeavesNothingForTheNextProgram) {
    const std::string answer = "\x1b[24;1R";
    for (const Answer& late : answers) {
        SCOPED_TRACE(late.name);
        PtyOptions options;
        options.arguments = {"5"};
        options.settings = {{"PW_CARD", "sim"}};
        PtyProcess run(built_program("pwtune"), options);
        ASSERT_TRUE(run.wait_for(cursor_question));
        if (late.after) {
            run.pump(*late.after);
            run.type(answer);
        }
        EXPECT_EQ(run.wait_exit(), 0);
        EXPECT_NE(run.output().find("Force Set is 5"), std::string::npos);
        expect_terminal_left_clean(run, answer);
    }
}

// An answer for row 1 reads like F3 with a modifier; while it is due it is the answer, and
// pwboot's question takes no key from it.
TEST(LateCursorAnswer, PwbootTakesNoKeyFromIt) {
    const std::string answer = "\x1b[1;1R";
    for (const Answer& late : answers) {
        SCOPED_TRACE(late.name);
        pw::testing::TempDirectory directory;
        PtyOptions options;
        options.arguments = {"C:", "5"};
        options.working_directory = directory.path().string();
        PtyProcess run(built_program("pwboot"), options);
        ASSERT_TRUE(run.wait_for(cursor_question));
        ASSERT_TRUE(run.wait_for("Press  Y   or  N"));
        if (late.after) {
            run.pump(*late.after);
            run.type(answer);
            run.pump(Milliseconds(200));  // read by the keyboard while it waits
        }
        std::size_t before_n = run.output().size();
        run.type("n");
        ASSERT_TRUE(run.wait_for("The normal installation has been terminated", Milliseconds(10000),
                                 before_n));
        run.type("x");
        EXPECT_EQ(run.wait_exit(), 0);
        expect_terminal_left_clean(run, answer);
    }
}

}  // namespace
