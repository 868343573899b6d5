// Error trapping: one failure handler per program, resuming at the statement after the one
// that failed, and local subroutine calls whose pending returns survive a resumed failure.
//
// A program that traps failures runs the statements it may resume after through `resumable`,
// and the tests of its ifs and loops that may fail through `resumable_test`: these, in the
// order the program runs them, are its statement table. A trapped failure inside one unwinds
// to it and runs the handler there, and resume_next goes on after it: after a statement, at
// the next one; after a test, as if it held, in the branch taken when the condition holds or
// in the body of the loop. A failure inside no resumable statement (the last statement of a
// program has none after it) runs the handler where it happened, and resume_next then has no
// statement to go on at: "No line number in ".
#pragma once

#include <functional>

#include "runtime/number.h"

namespace pw {

using Handler = std::function<void()>;

// Arms the handler, replacing any armed one; an empty handler disarms it, and disarming while
// a failure is being handled reports that failure at once and ends the program.
void on_error(Handler handler);

// The code of the failure being handled inside the handler; 0 after resume_next.
Integer error_code();

// Ends the handling and continues the program at the statement after the failed one. Outside
// the handler it raises 20 "RESUME without error".
[[noreturn]] void resume_next();

// Runs a statement of the statement table: a trapped failure inside it (and inside no
// resumable statement within it) runs the handler, and the handler's resume_next returns from
// here. `line` is the statement's line number (0 where statements carry none): a failure while
// it runs names that line, and the handler runs in the line of the statement around it.
void resumable(const std::function<void()>& statement, int line = 0);
// Runs the test of an if or a loop as a statement of the table: its result, or true once the
// handler resumed after a failure in it. (No program calls it: pwboot resumes after no test.)
bool resumable_test(const std::function<bool()>& test, int line = 0);

// Calls a parameterless local subroutine; return_local inside it continues after the call. (No
// program calls these two: pwboot's local subroutines are plain calls of member functions.)
// Raises "Out of stack space" when the 2 KB program stack holds no further return point.
void call_local(const std::function<void()>& subroutine);
// Raises 3 "RETURN without GOSUB" when the current level has no pending call.
[[noreturn]] void return_local();

}  // namespace pw
