#include "runtime/trap.h"

#include <cstddef>
#include <vector>

#include "runtime/detail/program_steps.h"
#include "runtime/errors.h"

namespace pw {

namespace {
constexpr int program_stack_bytes = 2048;   // shared by the program and the services
constexpr int return_point_bytes = 2;       // one pending local call
constexpr int handler_stack_reserve = 139;  // 129 bytes of reserve plus 10 to enter a handler

// Unwinds from the failed statement to the innermost running resumable statement.
struct TrappedFailure {};
// Unwinds from resume_next to the place that ran the handler.
struct ResumeSignal {};
// Unwinds from return_local to its call_local.
struct LocalReturn {
    std::size_t level;
};

struct TrapState {
    Handler handler;
    bool handling = false;
    Failure handled;
    std::vector<int> pending_calls{0};  // one count per level: the program, then the handler
    int stack_used = 0;
    int running_statements = 0;  // resumable statements running, one inside the other
};

// The line of the resumable statement running innermost, 0 outside every one.
int g_innermost_line = 0;

TrapState g_trap_state;

TrapState& state() {
    return g_trap_state;
}

void run_handler();

class Hook final : public TrapHook {
  public:
    void offer(const Failure& failure) override {
        TrapState& trap = state();
        if (!trap.handler || trap.handling) return;
        if (program_stack_bytes - trap.stack_used < handler_stack_reserve)
            raise_error(error::out_of_stack_space);
        trap.handling = true;
        trap.handled = failure;
        if (trap.running_statements > 0) throw TrappedFailure{};
        // Raised inside no resumable statement: there is no statement to resume at.
        run_handler();
        raise_error(error::no_line_number);
    }
};

Hook g_hook;

// Every failure records the line of the statement running innermost, with or without a
// handler armed.
[[maybe_unused]] const bool g_lines_recorded = [] {
    set_statement_line_source([] { return g_innermost_line; });
    return true;
}();

// Every program starts with no handler and no pending calls.
const StepRegistration reset_at_start(StepList::start, StepOrder::trapping,
                                      [] { state() = TrapState{}; });

// Runs the handler as a level of its own; returns when it resumes.
void run_handler() {
    TrapState& trap = state();
    trap.pending_calls.push_back(0);
    try {
        Handler handler = trap.handler;  // the handler may re-arm while it runs
        handler();
    } catch (const ResumeSignal&) {
        trap.pending_calls.pop_back();
        return;
    }
    raise_error(error::no_resume);  // ran past its end while handling: never trapped
}

// A resumable statement while it runs: counted, so that a trapped failure unwinds to it, and
// its line the innermost; the line around it comes back however it ends.
class RunningStatement {
  public:
    explicit RunningStatement(int line) : line_around_(g_innermost_line) {
        ++state().running_statements;
        g_innermost_line = line;
    }
    ~RunningStatement() {
        --state().running_statements;
        g_innermost_line = line_around_;
    }
    RunningStatement(const RunningStatement&) = delete;
    RunningStatement& operator=(const RunningStatement&) = delete;
    int line_around() const { return line_around_; }

  private:
    int line_around_;
};
}  // namespace

void on_error(Handler handler) {
    TrapState& trap = state();
    set_trap_hook(&g_hook);
    if (!handler && trap.handling) {
        trap.handler = nullptr;
        throw UntrappedFailure{trap.handled};
    }
    trap.handler = std::move(handler);
}

Integer error_code() {
    return static_cast<Integer>(error_code_value());
}

void resume_next() {
    TrapState& trap = state();
    if (!trap.handling) raise_error(error::resume_without_error);
    trap.handling = false;
    set_error_code(0);
    throw ResumeSignal{};
}

void call_local(const std::function<void()>& subroutine) {
    TrapState& trap = state();
    if (trap.stack_used + return_point_bytes > program_stack_bytes)
        raise_error(error::out_of_stack_space);
    std::size_t level = trap.pending_calls.size() - 1;
    struct Pending {
        TrapState& trap;
        std::size_t level;
        ~Pending() {
            trap.stack_used -= return_point_bytes;
            if (level < trap.pending_calls.size() && trap.pending_calls[level] > 0)
                --trap.pending_calls[level];
        }
    };
    trap.stack_used += return_point_bytes;
    ++trap.pending_calls[level];
    Pending pending{trap, level};
    try {
        subroutine();
    } catch (const LocalReturn& returned) {
        if (returned.level != level) throw;
    }
}

void return_local() {
    TrapState& trap = state();
    std::size_t level = trap.pending_calls.size() - 1;
    if (trap.pending_calls[level] == 0) raise_error(error::return_without_gosub);
    throw LocalReturn{level};
}

// The statement unwinds to here from a trapped failure inside it; the handler runs in the
// line the statement was entered in.
void resumable(const std::function<void()>& statement, int line) {
    const RunningStatement running(line);
    try {
        statement();
    } catch (const TrappedFailure&) {
        g_innermost_line = running.line_around();
        run_handler();
    }
}

bool resumable_test(const std::function<bool()>& test, int line) {
    bool holds = true;  // what a failed test reads as once the handler resumed
    resumable([&] { holds = test(); }, line);
    return holds;
}

}  // namespace pw
