// Resuming inside nested statements: a trapped failure goes on after the failed statement in
// its own branch or loop body, whatever encloses it, and the line a report names is that of
// the statement running innermost.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "runtime/errors.h"
#include "runtime/program.h"
#include "runtime/trap.h"
#include "tests/support/test_host.h"

namespace pw {
namespace {

constexpr ProgramInfo trapping{"PWBOOT  ", true};

class TrapNesting : public ::testing::Test {
  protected:
    int run(const Statements& program) {
        return run_program(trapping, [&] {
            on_error([this] {
                trace += '[' + std::to_string(error_code()) + ']';
                resume_next();
            });
            program.run_as_program();
        });
    }
    Statement step(const std::string& letter) {
        return Statement([this, letter] { trace += letter; });
    }
    static Statement fail(int code) {
        return Statement([code] { raise_error(code); });
    }
    static Condition yes() {
        return [] { return true; };
    }
    static Condition no() {
        return [] { return false; };
    }

    testing::TestHost host;
    std::string trace;
};

TEST_F(TrapNesting, FailureInABranchGoesOnInThatBranchThenAfterTheIf) {
    run({Statement::If(yes(), {step("a"), fail(5), step("b")}, {step("never")}), step("c")});
    EXPECT_EQ(trace, "a[5]bc");
}

TEST_F(TrapNesting, LastStatementOfAnElseBranchResumesAfterTheIf) {
    run({Statement::If(no(), {step("never")}, {step("e"), fail(6)}), step("c")});
    EXPECT_EQ(trace, "e[6]c");
}

TEST_F(TrapNesting, IfWithoutElseOrWithEmptyBranchesPassesOn) {
    run({Statement::If(no(), {step("never")}), Statement::If(yes(), {}, {step("never")}),
         Statement::If(no(), {step("never")}, {}), step("c")});
    EXPECT_EQ(trace, "c");
}

TEST_F(TrapNesting, FailureAtTheEndOfALoopBodyTestsAgain) {
    int passes = 0;
    run({Statement::While([&] { return ++passes <= 2; },
                          {step("b"), Statement::If(yes(), {fail(61)})}),
         step("e")});
    EXPECT_EQ(trace, "b[61]b[61]e");
}

TEST_F(TrapNesting, AnEmptyLoopBodyTestsUntilTheTestFails) {
    int tests = 0;
    run({Statement::While([&] { return ++tests < 3; }, {}), step("e")});
    EXPECT_EQ(tests, 3);  // holds twice, then fails
    EXPECT_EQ(trace, "e");
}

TEST_F(TrapNesting, LoopsInsideLoopsEachKeepTheirOwnTest) {
    int outer = 0;
    int inner = 0;
    run({Statement::While([&] { return ++outer <= 2; },
                          {Statement([&] { inner = 0; }),
                           Statement::While([&] { return ++inner <= 2; }, {step("i")}), step("o")}),
         step("e")});
    EXPECT_EQ(trace, "iioiioe");
}

TEST_F(TrapNesting, FailingTestOfANestedIfResumesIntoItsThenBranch) {
    run({Statement::If(
             yes(), {Statement::If([]() -> bool { raise_error(7); }, {step("t")}, {step("never")}),
                     step("a")}),
         step("c")});
    EXPECT_EQ(trace, "[7]tac");
}

TEST_F(TrapNesting, ACompoundLastStatementOfTheProgramEndsItNormally) {
    EXPECT_EQ(run({step("a"), Statement::If(yes(), {fail(5)})}), 0);
    EXPECT_EQ(trace, "a[5]");
    EXPECT_EQ(host.output(), "");
}

TEST_F(TrapNesting, ASequenceRunInsideAStatementResumesInItself) {
    Statements inner{fail(5), step("i")};
    run({Statement([&] { inner.run(); }), step("o")});
    EXPECT_EQ(trace, "[5]io");
}

const char* const address = " at address [0-9A-F]{4}:[0-9A-F]{4}\r\n";

TEST_F(TrapNesting, UntrappedFailureNamesTheLineOfTheInnermostStatement) {
    run_program(trapping, [&] {
        on_error([] {});  // armed and disarmed: failures go to the report, with their line
        on_error(nullptr);
        Statements{Statement([] {}, 10),
                   Statement::If(yes(), {Statement([] { raise_error(5); }, 20)})}
            .run_as_program();
    });
    EXPECT_THAT(
        host.output(),
        ::testing::MatchesRegex(
            std::string("\r\nIllegal function call in line 20 of module PWBOOT  ") + address));
}

TEST_F(TrapNesting, HandlerRunsInTheLineOfTheStatementAroundTheSequence) {
    // The inner sequence runs inside the statement of line 40; its own failed statement (line
    // 50) has ended when the handler runs, so a failure in the handler names line 40.
    Statements inner{Statement([] { raise_error(53); }, 50)};
    run_program(trapping, [&] {
        on_error([] { raise_error(error::illegal_function_call); });
        Statements{Statement([&] { inner.run(); }, 40)}.run_as_program();
    });
    EXPECT_THAT(
        host.output(),
        ::testing::MatchesRegex(
            std::string("\r\nIllegal function call in line 40 of module PWBOOT  ") + address));
}

}  // namespace
}  // namespace pw
