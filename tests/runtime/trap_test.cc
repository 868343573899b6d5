#include "runtime/trap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "runtime/errors.h"
#include "runtime/program.h"
#include "tests/support/test_host.h"

namespace pw {
namespace {

using ::testing::MatchesRegex;

constexpr ProgramInfo trapping{"PWBOOT  ", true};

// Small trapped programs write what happens into a trace: letters for statements, the code
// in brackets for each entry of the handler.
class TrapTest : public ::testing::Test {
  protected:
    // Runs the program with a handler that records the code and resumes.
    int run(const Statements& program) {
        return run_program(trapping, [&] {
            on_error([this] {
                trace += '[';
                trace += std::to_string(error_code());
                trace += ']';
                resume_next();
            });
            program.run_as_program();
        });
    }
    Statement step(const std::string& letter) {
        return Statement([this, letter] { trace += letter; });
    }
    Statement fail(int code) {
        return Statement([code] { raise_error(code); });
    }

    testing::TestHost host;
    std::string trace;
};

TEST_F(TrapTest, PlainStatementResumesAtTheNext) {
    EXPECT_EQ(run({step("a"), fail(53), step("b"), fail(5), step("c")}), 0);
    EXPECT_EQ(trace, "a[53]b[5]c");
    EXPECT_EQ(host.output(), "");
}

TEST_F(TrapTest, ErrorCodeIsZeroAgainAfterResume) {
    run({fail(53), Statement([this] { trace += std::to_string(error_code()); })});
    EXPECT_EQ(trace, "[53]0");
}

TEST_F(TrapTest, FailureInAConditionResumesIntoTheBranchTakenWhenItHolds) {
    run({Statement::If([]() -> bool { raise_error(6); }, {step("then")}, {step("else")}),
         step("after")});
    EXPECT_EQ(trace, "[6]thenafter");
}

TEST_F(TrapTest, FailureInALoopTestResumesIntoTheBody) {
    int passes = 0;
    run({Statement::While(
             [&] {
                 ++passes;
                 if (passes == 1) raise_error(6);
                 return passes < 3;
             },
             {step("b")}),
         step("e")});
    EXPECT_EQ(trace, "[6]bbe");  // failed test, then passes 2 (holds) and 3 (ends)
}

TEST_F(TrapTest, FailureInsideALocalSubroutineContinuesItAndReturnsToTheCaller) {
    Statements subroutine{step("s"), fail(61), step("t"), Statement([] { return_local(); }),
                          step("never")};
    run({step("a"), Statement([&] { call_local([&] { subroutine.run(); }); }), step("b")});
    EXPECT_EQ(trace, "as[61]tb");
}

TEST_F(TrapTest, FailureInALoopBodyContinuesTheLoop) {
    int passes = 0;
    run({Statement::While([&] { return ++passes <= 2; }, {fail(62), step("x")}), step("e")});
    EXPECT_EQ(trace, "[62]x[62]xe");
}

TEST_F(TrapTest, ReturnWithoutCallIsCodeThree) {
    run({Statement([] { return_local(); }), step("a")});
    EXPECT_EQ(trace, "[3]a");
}

TEST_F(TrapTest, HandlerRearmedReplacesTheOldOne) {
    run_program(trapping, [&] {
        on_error([&] {
            trace += "old";
            resume_next();
        });
        on_error([&] {
            trace += "new";
            resume_next();
        });
        Statements{fail(5), step("a")}.run_as_program();
    });
    EXPECT_EQ(trace, "newa");
}

// Reports that end the program, as the captured standard output shows them.
const char* const address = " at address [0-9A-F]{4}:[0-9A-F]{4}\r\n";

std::string report(const char* text) {
    return std::string("\r\n") + text + " in line 0 of module PWBOOT  " + address;
}

TEST_F(TrapTest, ResumeOutsideTheHandlerIsCodeTwentyUntrapped) {
    run_program(trapping, [] { resume_next(); });
    EXPECT_THAT(host.output(), MatchesRegex(report("RESUME without error")));
}

TEST_F(TrapTest, RunningPastTheEndOfTheHandlerIsNoResume) {
    run_program(trapping, [&] {
        on_error([&] { trace += "h"; });
        Statements{fail(53), step("never")}.run_as_program();
    });
    EXPECT_EQ(trace, "h");
    EXPECT_THAT(host.output(), MatchesRegex(report("No RESUME")));
}

TEST_F(TrapTest, FailureInsideTheHandlerGoesToTheDefaultReport) {
    run_program(trapping, [&] {
        on_error([] { raise_error(error::illegal_function_call); });
        Statements{fail(53), step("never")}.run_as_program();
    });
    EXPECT_EQ(trace, "");
    EXPECT_THAT(host.output(), MatchesRegex(report("Illegal function call")));
}

TEST_F(TrapTest, DisarmingWhileHandlingReportsTheHandledFailure) {
    run_program(trapping, [&] {
        on_error([] { on_error(nullptr); });
        Statements{fail(53), step("never")}.run_as_program();
    });
    EXPECT_THAT(host.output(), MatchesRegex(report("File not found")));
}

TEST_F(TrapTest, DisarmedHandlerTakesNothing) {
    run_program(trapping, [&] {
        on_error([&] {
            trace += "h";
            resume_next();
        });
        on_error(nullptr);
        Statements{fail(53)}.run_as_program();
    });
    EXPECT_EQ(trace, "");
    EXPECT_THAT(host.output(), MatchesRegex(report("File not found")));
}

TEST_F(TrapTest, EndProgramInsideTheHandlerEndsQuietly) {
    EXPECT_EQ(run_program(trapping,
                          [&] {
                              on_error([] { end_program(); });
                              Statements{fail(70), step("never")}.run_as_program();
                          }),
              0);
    EXPECT_EQ(trace, "");
    EXPECT_EQ(host.output(), "");
}

TEST_F(TrapTest, FatalFailuresAreNeverTrapped) {
    run({fail(error::string_space_corrupt), step("never")});
    EXPECT_EQ(trace, "");
    EXPECT_THAT(host.output(), MatchesRegex(report("String space corrupt")));
}

TEST_F(TrapTest, ResumeAfterTheLastStatementHasNoLineNumber) {
    run({step("a"), fail(5)});
    EXPECT_EQ(trace, "a[5]");
    EXPECT_THAT(host.output(),
                MatchesRegex(std::string("\r\nNo line number in module PWBOOT  ") + address));
}

TEST_F(TrapTest, FailureOutsideEveryStatementSequenceHasNoResumePoint) {
    run_program(trapping, [&] {
        on_error([&] {
            trace += "h";
            resume_next();
        });
        raise_error(5);
    });
    EXPECT_EQ(trace, "h");
    EXPECT_THAT(host.output(), ::testing::HasSubstr("No line number in module PWBOOT"));
}

TEST_F(TrapTest, DeepLocalCallsRunOutOfStack) {
    std::function<void()> recurse = [&] { call_local(recurse); };
    run_program(trapping, [&] { recurse(); });
    EXPECT_THAT(host.output(), ::testing::HasSubstr("Out of stack space in line 0"));
}

// Each pending call holds 2 bytes of the 2 KB stack only until it returns: 2 000 calls made
// one after the other (4 000 bytes if none gave its bytes back) never run out of stack.
TEST_F(TrapTest, ALocalCallThatReturnedGivesItsStackBack) {
    run_program(trapping, [&] {
        for (int i = 0; i < 2000; ++i) call_local([] { return_local(); });
        trace += "done";
    });
    EXPECT_EQ(trace, "done");
    EXPECT_EQ(host.output(), "");
}

TEST_F(TrapTest, FailuresWhileEndingAreNotOfferedToTheHandler) {
    // The handler stays armed, but the program frame disarms the hook before the end steps.
    run_program(trapping, [&] {
        on_error([&] {
            trace += "h";
            resume_next();
        });
    });
    EXPECT_EQ(trap_hook(), nullptr);
}

}  // namespace
}  // namespace pw
