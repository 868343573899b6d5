#include "runtime/trap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/errors.h"
#include "runtime/program.h"
#include "tests/support/test_host.h"

namespace pw {
namespace {

using ::testing::MatchesRegex;

// The name is padded with blanks to eight characters, and the reports print the padding too, so
// the expected texts carry two blanks after PWBOOT.
constexpr ProgramInfo trapping{.module_name = "PWBOOT  ", .keeps_statement_table = true};

// Small trapped programs write what happens into a trace: letters for statements, the code
// in brackets for each entry of the handler.
class TrapTest : public ::testing::Test {
  protected:
    // Runs the program with a handler that records the code and resumes.
    int run(const std::function<void()>& program) {
        return run_program(trapping, [&] {
            on_error([this] {
                trace += '[';
                trace += std::to_string(error_code());
                trace += ']';
                resume_next();
            });
            program();
        });
    }
    // The letter is captured by value because the closure runs after the argument is gone. Nothing
    // is traced until the closure is called, either by resumable or directly, as in step("c")(),
    // which makes it a plain statement with no resume point.
    std::function<void()> step(const std::string& letter) {
        return [this, letter] { trace += letter; };
    }
    static std::function<void()> fail(int code) {
        return [code] { raise_error(code); };
    }

    testing::TestHost host;
    std::string trace;
};

TEST_F(TrapTest, PlainStatementResumesAtTheNext) {
    EXPECT_EQ(run([&] {
                  resumable(step("a"));
                  resumable(fail(53));
                  resumable(step("b"));
                  resumable(fail(5));
                  step("c")();
              }),
              0);
    EXPECT_EQ(trace, "a[53]b[5]c");
    EXPECT_EQ(host.output(), "");
}

// The handler still sees 53; the second reading happens after resume_next, when the code has been
// cleared.
TEST_F(TrapTest, ErrorCodeIsZeroAgainAfterResume) {
    run([&] {
        resumable(fail(53));
        trace += std::to_string(error_code());
    });
    EXPECT_EQ(trace, "[53]0");
}

TEST_F(TrapTest, FailureInAConditionResumesIntoTheBranchTakenWhenItHolds) {
    run([&] {
        // The lambda states its return type because a body without a return statement would be
        // deduced as void, not bool.
        if (resumable_test([]() -> bool { raise_error(6); }))
            resumable(step("then"));
        else
            resumable(step("else"));
        step("after")();
    });
    EXPECT_EQ(trace, "[6]thenafter");
}

TEST_F(TrapTest, FailureInALoopTestResumesIntoTheBody) {
    int passes = 0;
    run([&] {
        // The failed test is not run again on resuming. Running it again would make passes 2
        // before the body was entered, and the trace would be "[6]be" with one b fewer.
        while (resumable_test([&] {
            ++passes;
            if (passes == 1) raise_error(6);
            return passes < 3;
        }))
            resumable(step("b"));
        step("e")();
    });
    EXPECT_EQ(trace, "[6]bbe");  // failed test, then passes 2 (holds) and 3 (ends)
}

TEST_F(TrapTest, FailureInsideALocalSubroutineContinuesItAndReturnsToTheCaller) {
    auto subroutine = [&] {
        resumable(step("s"));
        resumable(fail(61));
        resumable(step("t"));
        return_local();
        resumable(step("never"));
    };
    run([&] {
        resumable(step("a"));
        // Two resumable statements are active when 61 is raised, this one and the one inside the
        // subroutine. Resuming follows the inner one; following this one would skip "t" and give
        // "as[61]b".
        resumable([&] { call_local(subroutine); });
        step("b")();
    });
    EXPECT_EQ(trace, "as[61]tb");
}

TEST_F(TrapTest, FailureInALoopBodyContinuesTheLoop) {
    int passes = 0;
    run([&] {
        while (resumable_test([&] { return ++passes <= 2; })) {
            resumable(fail(62));
            resumable(step("x"));
        }
        step("e")();
    });
    EXPECT_EQ(trace, "[62]x[62]xe");
}

// With no local call pending, return_local raises a failure that can be trapped like any other.
TEST_F(TrapTest, ReturnWithoutCallIsCodeThree) {
    run([&] {
        resumable([] { return_local(); });
        step("a")();
    });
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
        resumable(fail(5));
        step("a")();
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
        resumable(fail(53));
        step("never")();
    });
    EXPECT_EQ(trace, "h");
    EXPECT_THAT(host.output(), MatchesRegex(report("No RESUME")));
}

// The handler is not entered again for its own failure, and the report names the new failure
// instead of the 53 being handled.
TEST_F(TrapTest, FailureInsideTheHandlerGoesToTheDefaultReport) {
    run_program(trapping, [&] {
        on_error([] { raise_error(error::illegal_function_call); });
        resumable(fail(53));
        step("never")();
    });
    EXPECT_EQ(trace, "");
    EXPECT_THAT(host.output(), MatchesRegex(report("Illegal function call")));
}

// Disarming inside the handler does not return to the program: the pending 53 is reported at once,
// as if no handler had taken it.
TEST_F(TrapTest, DisarmingWhileHandlingReportsTheHandledFailure) {
    run_program(trapping, [&] {
        on_error([] { on_error(nullptr); });
        resumable(fail(53));
        step("never")();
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
        resumable(fail(53));
    });
    EXPECT_EQ(trace, "");
    EXPECT_THAT(host.output(), MatchesRegex(report("File not found")));
}

// Ending from inside the handler drops the pending failure 70: the result is 0 and nothing is
// printed.
TEST_F(TrapTest, EndProgramInsideTheHandlerEndsQuietly) {
    EXPECT_EQ(run_program(trapping,
                          [&] {
                              on_error([] { end_program(); });
                              resumable(fail(70));
                              step("never")();
                          }),
              0);
    EXPECT_EQ(trace, "");
    EXPECT_EQ(host.output(), "");
}

// The recording handler is armed here, so the empty trace shows that this code went past it.
TEST_F(TrapTest, FatalFailuresAreNeverTrapped) {
    run([&] {
        resumable(fail(error::string_space_corrupt));
        step("never")();
    });
    EXPECT_EQ(trace, "");
    EXPECT_THAT(host.output(), MatchesRegex(report("String space corrupt")));
}

// The last statement of a program has none after it, so it is no resumable statement.
TEST_F(TrapTest, ResumeAfterTheLastStatementHasNoLineNumber) {
    run([&] {
        resumable(step("a"));
        // Called without resumable, so the handler runs and records 5, but resume_next finds no
        // statement to go on after. The earlier "a" statement has already ended and does not serve
        // as one.
        fail(5)();
    });
    EXPECT_EQ(trace, "a[5]");
    EXPECT_THAT(host.output(),
                MatchesRegex(std::string("\r\nNo line number in module PWBOOT  ") + address));
}

TEST_F(TrapTest, FailureInsideNoResumableStatementHasNoResumePoint) {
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
    // The recursion has no end of its own; it stops only because call_local fails once the
    // program's stack is used up.
    std::function<void()> recurse = [&] { call_local(recurse); };
    run_program(trapping, [&] { recurse(); });
    EXPECT_THAT(host.output(), ::testing::HasSubstr("Out of stack space in line 0"));
}

// Entering the handler takes 139 bytes of the 2 KB stack: 954 pending calls hold 1 908 bytes
// and leave 140, 955 hold 1 910 and leave 138.
TEST_F(TrapTest, EnteringTheHandlerNeedsItsReserveOfStack) {
    for (int pending : {954, 955}) {
        SCOPED_TRACE(pending);
        // Each pass gets its own host, so the output checked belongs to that pass alone; the trace
        // is shared by the passes and has to be cleared.
        testing::TestHost fresh;
        trace.clear();
        // Each level makes one local call before going deeper, so exactly `pending` calls are open
        // when depth reaches 0 and the failure is raised. With 955 the handler is never entered,
        // and the report names the lack of stack instead of failure 5.
        std::function<void(int)> nest = [&](int depth) {
            if (depth == 0) {
                resumable(fail(5));
                return;
            }
            call_local([&] { nest(depth - 1); });
        };
        run([&] { nest(pending); });
        if (pending == 954) {
            EXPECT_EQ(trace, "[5]");
            EXPECT_EQ(fresh.output(), "");
        } else {
            EXPECT_EQ(trace, "");
            EXPECT_THAT(fresh.output(), MatchesRegex(report("Out of stack space")));
        }
    }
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

// A program starts with no pending calls, even one started from inside a local call of another;
// that call's return afterwards takes nothing from the counts the start set, so the caller
// still has no call to return from.
TEST_F(TrapTest, AProgramStartedInsideALocalCallLeavesNoPendingReturnBehind) {
    run_program(trapping, [] {
        call_local([] { run_program(trapping, [] {}); });
        return_local();
    });
    EXPECT_THAT(host.output(), MatchesRegex(report("RETURN without GOSUB")));
}

TEST_F(TrapTest, FailuresWhileEndingAreNotOfferedToTheHandler) {
    // The handler stays armed, but the program frame disarms the hook before the end steps.
    run_program(trapping, [&] {
        on_error([&] {
            trace += "h";
            resume_next();
        });
    });
    // The program armed a handler and never disarmed it, so a null hook here is the work of
    // run_program.
    EXPECT_EQ(trap_hook(), nullptr);
}

}  // namespace
}  // namespace pw
