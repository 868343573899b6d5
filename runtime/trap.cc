#include "runtime/trap.h"

#include "runtime/errors.h"
#include "runtime/program_steps.h"

namespace pw {

namespace {
constexpr int program_stack_bytes = 2048;   // shared by the program and the services
constexpr int return_point_bytes = 2;       // one pending local call
constexpr int handler_stack_reserve = 139;  // 129 bytes of reserve plus 10 to enter a handler

// Unwinds from the failed statement to the innermost running statement sequence.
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
    int running_sequences = 0;
};

// The line of the statement running innermost, 0 outside every statement.
int g_innermost_line = 0;

TrapState g_trap_state;

// Every statement reaches the state several times: a plain object, no guarded static.
inline TrapState& state() {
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
        if (trap.running_sequences > 0) throw TrappedFailure{};
        // Raised outside every statement sequence: there is no statement to resume at.
        run_handler();
        raise_error(error::no_line_number);
    }
    int current_line() const override { return g_innermost_line; }
};

Hook g_hook;

// Every program starts with no handler and no pending calls.
const StepRegistration reset_at_start(StepList::start, 0, [] { state() = TrapState{}; });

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

// Counts a running statement sequence and the line of the statement running in it.
class Running {
  public:
    Running() { ++state().running_sequences; }
    ~Running() { --state().running_sequences; }
};

// Makes a statement's line the innermost while it runs, and the outer one's again after.
class LineScope {
  public:
    explicit LineScope(int line) : outer_(g_innermost_line) { g_innermost_line = line; }
    ~LineScope() { g_innermost_line = outer_; }
    LineScope(const LineScope&) = delete;
    LineScope& operator=(const LineScope&) = delete;

  private:
    int outer_;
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

namespace {
// What a statement holds in the part its kind does not use.
void does_nothing() {}
bool holds_always() {
    return true;
}
}  // namespace

Statement::Statement(Action simple, int line)
    : kind_(Kind::simple), simple_(std::move(simple)), condition_(holds_always), line_(line) {}

Statement::Statement(Kind kind, Condition condition, std::shared_ptr<const Statements> first,
                     std::shared_ptr<const Statements> second, int line)
    : kind_(kind),
      simple_(does_nothing),
      condition_(std::move(condition)),
      first_(std::move(first)),
      second_(std::move(second)),
      line_(line) {}

Statement Statement::If(Condition condition, Statements then_branch) {
    return Statement(Kind::conditional, std::move(condition),
                     std::make_shared<const Statements>(std::move(then_branch)), nullptr, 0);
}

Statement Statement::If(Condition condition, Statements then_branch, Statements else_branch) {
    return Statement(Kind::conditional, std::move(condition),
                     std::make_shared<const Statements>(std::move(then_branch)),
                     std::make_shared<const Statements>(std::move(else_branch)), 0);
}

Statement Statement::While(Condition test, Statements body) {
    return Statement(Kind::loop, std::move(test),
                     std::make_shared<const Statements>(std::move(body)), nullptr, 0);
}

namespace {
// Evaluates a condition; a trapped failure in it resumes as if it held.
bool holds(const Condition& condition) {
    try {
        return condition();
    } catch (const TrappedFailure&) {
        run_handler();
        return true;
    }
}
}  // namespace

void Statement::run() const {
    LineScope line(line_);
    // Most statements are simple: they go straight to their action.
    if (kind_ == Kind::simple)
        simple_();
    else
        run_compound();
}

void Statement::run_compound() const {
    if (kind_ == Kind::conditional) {
        if (holds(condition_))
            first_->run();
        else if (second_)
            second_->run();
        return;
    }
    while (holds(condition_)) first_->run();
}

void Statements::run() const {
    run_from(false);
}
void Statements::run_as_program() const {
    run_from(true);
}

void Statements::run_from(bool is_program) const {
    Running running;
    const Statement* last = statements_.data() + statements_.size();
    for (const Statement* statement = statements_.data(); statement != last; ++statement) {
        try {
            statement->run();
        } catch (const TrappedFailure&) {
            run_handler();
            if (is_program && statement + 1 == last) raise_error(error::no_line_number);
        }
    }
}

}  // namespace pw
