// pwdeploy on a terminal of its own (a pseudo-terminal): pwboot's screens and its Y or N are
// the user's, and so is pwdeploy's question about a change that needs consent.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "tests/support/dos_lines.h"
#include "tests/support/process.h"
#include "tests/support/pty_process.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;
namespace fs = std::filesystem;

const std::string pwtune_in_path = dos_lines({"ECHO OFF", "PATH C:\\DOS;C:\\PWTUNE"});

struct Terminal {
    TempDirectory directory;
    fs::path medium = directory / "c";

    Terminal() {
        fs::create_directories(medium);
        write_file(medium / "AUTOEXEC.BAT", pwtune_in_path);
    }

    PtyOptions options() const {
        PtyOptions options;
        options.arguments = {medium.string(), "5"};
        return options;
    }

    // Answers pwboot's question for the cursor at once, as a terminal does.
    static bool answer_cursor_question(PtyProcess& run) {
        if (!run.wait_for("\x1b[6n")) return false;
        run.type("\x1b[1;1R");
        return true;
    }

    // Answers pwboot's question with Y and its final prompt with a key; true once pwdeploy
    // asks its own question.
    static bool through_pwboot(PtyProcess& run) {
        if (!answer_cursor_question(run) || !run.wait_for("Press  Y   or  N")) return false;
        run.type("y");
        if (!run.wait_for("Press any key to continue")) return false;
        run.type(" ");
        return run.wait_for("[y/N] ");
    }
};

TEST(PwdeployOnATerminal, YesToTheQuestionInstalls) {
    Terminal terminal;
    PtyProcess run(built_program("pwdeploy"), terminal.options());
    ASSERT_TRUE(Terminal::through_pwboot(run)) << run.output();
    EXPECT_NE(run.output().find("line 2 (PATH C:\\DOS;C:\\PWTUNE) becomes PWTUNE 5"),
              std::string::npos);
    run.type("y\r");
    EXPECT_EQ(run.wait_exit(), 0) << run.output();
    EXPECT_EQ(read_file(terminal.medium / "AUTOEXEC.BAT"), dos_lines({"ECHO OFF", "PWTUNE 5"}));
    EXPECT_EQ(read_file(terminal.medium / "AUTOEXEC.001"), pwtune_in_path);
}

TEST(PwdeployOnATerminal, AnythingButYesChangesNothing) {
    for (const char* answer : {"n\r", "\r", "maybe\r"}) {
        SCOPED_TRACE(answer);
        Terminal terminal;
        PtyProcess run(built_program("pwdeploy"), terminal.options());
        ASSERT_TRUE(Terminal::through_pwboot(run)) << run.output();
        run.type(answer);
        EXPECT_EQ(run.wait_exit(), 1) << run.output();
        EXPECT_NE(run.output().find("Nothing was changed."), std::string::npos);
        EXPECT_EQ(read_file(terminal.medium / "AUTOEXEC.BAT"), pwtune_in_path);
        EXPECT_FALSE(fs::exists(terminal.medium / "AUTOEXEC.001"));
    }
}

// Ctrl-C at the question ends pwdeploy by SIGINT, with nothing changed and the terminal's
// modes as they were.
TEST(PwdeployOnATerminal, CtrlCAtTheQuestion) {
    Terminal terminal;
    PtyProcess run(built_program("pwdeploy"), terminal.options());
    ASSERT_TRUE(Terminal::through_pwboot(run)) << run.output();
    run.type("\x03");
    EXPECT_EQ(run.wait_exit(), 128 + SIGINT) << run.output();
    EXPECT_NE(run.output().find("ended by SIGINT: nothing was changed"), std::string::npos)
        << run.output();
    EXPECT_EQ(read_file(terminal.medium / "AUTOEXEC.BAT"), pwtune_in_path);
    EXPECT_FALSE(fs::exists(terminal.medium / "AUTOEXEC.001"));
    EXPECT_EQ(run.modes().c_lflag, run.modes_at_start().c_lflag);
}

// The first line of pwdeploy's own text starts on a line of its own, below pwboot's prompt.
TEST(PwdeployOnATerminal, ItsTextStartsBelowPwbootsPrompt) {
    Terminal terminal;
    write_file(terminal.medium / "AUTOEXEC.BAT", dos_lines({"ECHO OFF", "PATH C:\\DOS"}));
    PtyProcess run(built_program("pwdeploy"), terminal.options());
    ASSERT_TRUE(Terminal::answer_cursor_question(run) && run.wait_for("Press  Y   or  N"))
        << run.output();
    run.type("y");
    ASSERT_TRUE(run.wait_for("Press any key to continue")) << run.output();
    run.type(" ");
    EXPECT_EQ(run.wait_exit(), 0) << run.output();
    const std::string& output = run.output();
    std::size_t changes = output.find("Changes to ");
    ASSERT_NE(changes, std::string::npos) << output;
    EXPECT_EQ(output.substr(changes - 2, 2), "\r\n") << output;
}

}  // namespace
