// Error trapping: one failure handler per program, resuming at the statement after the one
// that failed, and local subroutine calls whose pending returns survive a resumed failure.
//
// A program that traps failures writes its statements as Statements: the sequence is the
// statement table. A trapped failure unwinds to the innermost statement that is running, the
// handler runs, and resume_next continues with the statement after it. A failure in the
// condition of an If resumes into the branch taken when the condition holds; a failure in
// the test of a While resumes into the body.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

#include "runtime/detail/small_function.h"
#include "runtime/number.h"

namespace pw {

using Handler = std::function<void()>;
using Action = SmallFunction<void>;
using Condition = SmallFunction<bool>;

// Arms the handler, replacing any armed one; an empty handler disarms it, and disarming while
// a failure is being handled reports that failure at once and ends the program.
void on_error(Handler handler);

// The code of the failure being handled inside the handler; 0 after resume_next.
Integer error_code();

// Ends the handling and continues the program at the statement after the failed one. Outside
// the handler it raises 20 "RESUME without error".
[[noreturn]] void resume_next();

// Calls a parameterless local subroutine; return_local inside it continues after the call.
void call_local(const std::function<void()>& subroutine);
// Raises 3 "RETURN without GOSUB" when the current level has no pending call.
[[noreturn]] void return_local();

class Statement;
class Statements;

// Any parameterless callable is a simple statement, so a sequence can list lambdas; a
// Statement itself is copied, not wrapped.
template <typename Simple>
concept SimpleStatement =
    std::is_invocable_r_v<void, Simple&> && !std::is_same_v<std::remove_cvref_t<Simple>, Statement>;

class Statement {
  public:
    Statement(Action simple, int line = 0);
    template <SimpleStatement Simple>
    // NOLINTNEXTLINE(bugprone-forwarding-reference-overload): SimpleStatement keeps copies out
    Statement(Simple&& simple, int line = 0)
        : Statement(Action(std::forward<Simple>(simple)), line) {}
    static Statement If(Condition condition, Statements then_branch);
    static Statement If(Condition condition, Statements then_branch, Statements else_branch);
    static Statement While(Condition test, Statements body);

  private:
    friend class Statements;
    enum class Kind { simple, conditional, loop };
    Statement(Kind kind, Condition condition, std::shared_ptr<const Statements> first,
              std::shared_ptr<const Statements> second, int line);

    Kind kind_;
    Action simple_;                             // does nothing in an If or a While
    Condition condition_;                       // holds in a simple statement
    std::shared_ptr<const Statements> first_;   // then branch, or loop body
    std::shared_ptr<const Statements> second_;  // else branch; none for an If without one
    int line_;
};

class Statements {
  public:
    Statements(std::initializer_list<Statement> statements);
    // Runs the sequence. A trapped failure in one of its statements runs the handler, and the
    // sequence goes on after that statement once the handler resumes.
    void run() const;

    // The program's own statements: a failure resumed after the last of them has nowhere to
    // go ("No line number in ").
    void run_as_program() const;

  private:
    // The sequence is kept flat, its branches and loop bodies laid out in it: one step for
    // each simple statement and one for the condition of each If and While, each naming the
    // step that follows it. Running it takes one loop, however deeply its statements nest.
    struct Step {
        bool is_test;           // the condition of an If or a While
        bool outermost;         // a simple statement of this sequence itself, in no branch
        bool ends_program;      // the last statement of the sequence, when it is simple
        Action action;          // a simple statement
        Condition condition;    // a test
        int line;               // the innermost line while the step runs
        int handler_line;       // ... and while the handler runs for it, unless outermost
        std::size_t next;       // after a simple step, or when the test holds (the resume too)
        std::size_t otherwise;  // when the test does not hold
    };
    void add(const Statement& statement);
    void add_branch(const Statements& branch, int compound_line, std::size_t after);
    void run_from(bool is_program) const;
    std::vector<Step> steps_;
};

}  // namespace pw
