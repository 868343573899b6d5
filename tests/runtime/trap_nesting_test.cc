// Resuming inside nested statements: a trapped failure goes on after the failed statement in
// its own branch or loop body, whatever encloses it, and the line a report names is that of
// the resumable statement running innermost.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/errors.h"
#include "runtime/program.h"
#include "runtime/trap.h"
#include "tests/support/test_host.h"

namespace pw {
namespace {

constexpr ProgramInfo trapping{.module_name = "PWBOOT  ", .keeps_statement_table = true};

class TrapNesting : public ::testing::Test {
  protected:
    int run(const std::function<void()>& program) {
        return run_program(trapping, [&] {
            on_error([this] {
                trace += '[' + std::to_string(error_code()) + ']';
                resume_next();
            });
            program();
        });
    }
    std::function<void()> step(const std::string& letter) {
        return [this, letter] { trace += letter; };
    }
    static std::function<void()> fail(int code) {
        return [code] { raise_error(code); };
    }
    static bool yes() { return true; }
    static bool no() { return false; }

    testing::TestHost host;
    std::string trace;
};

TEST_F(TrapNesting, FailureInABranchGoesOnInThatBranchThenAfterTheIf) {
    run([&] {
        if (resumable_test(yes)) {
            resumable(step("a"));
            resumable(fail(5));
            resumable(step("b"));
        } else {
            resumable(step("never"));
        }
        step("c")();
    });
    EXPECT_EQ(trace, "a[5]bc");
}

TEST_F(TrapNesting, LastStatementOfAnElseBranchResumesAfterTheIf) {
    run([&] {
        if (resumable_test(no)) {
            resumable(step("never"));
        } else {
            resumable(step("e"));
            resumable(fail(6));
        }
        step("c")();
    });
    EXPECT_EQ(trace, "e[6]c");
}

// A test that does not fail gives its own result: a branch not taken, a loop tested until
// its test fails, with or without a body.
TEST_F(TrapNesting, TestsThatDoNotFailGiveTheirResult) {
    int tests = 0;
    run([&] {
        if (resumable_test(no)) resumable(step("never"));
        while (resumable_test([&] { return ++tests < 3; })) {
        }
        while (resumable_test([&] { return ++tests < 5; })) resumable(step("b"));
        step("e")();
    });
    EXPECT_EQ(tests, 5);  // holds twice, fails, holds once more, fails
    EXPECT_EQ(trace, "be");
}

// A failed test resumes as holding, whatever else the test would have given.
TEST_F(TrapNesting, FailingTestOfALoopThatWouldEndStillEntersTheBody) {
    int tests = 0;
    run([&] {
        while (resumable_test([&]() -> bool {
            if (++tests == 1) raise_error(5);
            return false;
        }))
            resumable(step("b"));
        step("e")();
    });
    EXPECT_EQ(trace, "[5]be");
}

TEST_F(TrapNesting, FailureAtTheEndOfALoopBodyTestsAgain) {
    int passes = 0;
    run([&] {
        while (resumable_test([&] { return ++passes <= 2; })) {
            resumable(step("b"));
            if (resumable_test(yes)) resumable(fail(61));
        }
        step("e")();
    });
    EXPECT_EQ(trace, "b[61]b[61]e");
}

TEST_F(TrapNesting, FailureInAnInnerLoopGoesOnInThatLoop) {
    int outer = 0;
    int inner = 0;
    run([&] {
        while (resumable_test([&] { return ++outer <= 2; })) {
            inner = 0;
            while (resumable_test([&] { return ++inner <= 2; })) {
                resumable(step("i"));
                resumable(fail(62));
            }
            resumable(step("o"));
        }
        step("e")();
    });
    EXPECT_EQ(trace, "i[62]i[62]oi[62]i[62]oe");
}

TEST_F(TrapNesting, FailingTestOfANestedIfResumesIntoItsThenBranch) {
    run([&] {
        if (resumable_test(yes)) {
            if (resumable_test([]() -> bool { raise_error(7); }))
                resumable(step("t"));
            else
                resumable(step("never"));
            resumable(step("a"));
        }
        step("c")();
    });
    EXPECT_EQ(trace, "[7]tac");
}

// A statement inside the last statement of a program has the end of the program after it.
TEST_F(TrapNesting, ACompoundLastStatementOfTheProgramEndsItNormally) {
    EXPECT_EQ(run([&] {
                  resumable(step("a"));
                  if (resumable_test(yes)) resumable(fail(5));
              }),
              0);
    EXPECT_EQ(trace, "a[5]");
    EXPECT_EQ(host.output(), "");
}

TEST_F(TrapNesting, StatementsInsideAStatementResumeInIt) {
    run([&] {
        resumable([&] {
            resumable(fail(5));
            resumable(step("i"));
        });
        step("o")();
    });
    EXPECT_EQ(trace, "[5]io");
}

const char* const address = " at address [0-9A-F]{4}:[0-9A-F]{4}\r\n";

// A program that keeps a statement table records the failure line whether or not a handler
// was ever armed.
TEST_F(TrapNesting, UntrappedFailureNamesTheLineOfTheInnermostStatement) {
    const std::string report =
        std::string("\r\nIllegal function call in line 20 of module PWBOOT  ") + address;
    for (bool armed_once : {false, true}) {
        SCOPED_TRACE(armed_once ? "armed and disarmed" : "never armed");
        testing::TestHost fresh;
        run_program(trapping, [&] {
            if (armed_once) {
                on_error([] {});
                on_error(nullptr);
            }
            resumable([] {}, 10);
            if (resumable_test(yes, 30)) resumable([] { raise_error(5); }, 20);
        });
        EXPECT_THAT(fresh.output(), ::testing::MatchesRegex(report));
    }
}

TEST_F(TrapNesting, HandlerRunsInTheLineOfTheStatementAroundTheFailedOne) {
    // The failed statement (line 50) runs inside the statement of line 40; it has ended when
    // the handler runs, so a failure in the handler names line 40.
    run_program(trapping, [&] {
        on_error([] { raise_error(error::illegal_function_call); });
        resumable([] { resumable([] { raise_error(53); }, 50); }, 40);
    });
    EXPECT_THAT(
        host.output(),
        ::testing::MatchesRegex(
            std::string("\r\nIllegal function call in line 40 of module PWBOOT  ") + address));
}

}  // namespace
}  // namespace pw
