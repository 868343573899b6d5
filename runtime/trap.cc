#include "runtime/trap.h"

#include "runtime/detail/program_steps.h"
#include "runtime/errors.h"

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

// Counts a running statement sequence and the line of the statement running in it.
class Running {
  public:
    Running() { ++state().running_sequences; }
    ~Running() { --state().running_sequences; }
};

// Puts back the innermost line of the time a sequence started, however the sequence ends.
class InnermostLineKept {
  public:
    InnermostLineKept() : kept_(g_innermost_line) {}
    ~InnermostLineKept() { g_innermost_line = kept_; }
    InnermostLineKept(const InnermostLineKept&) = delete;
    InnermostLineKept& operator=(const InnermostLineKept&) = delete;
    int line() const { return kept_; }

  private:
    int kept_;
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

Statements::Statements(std::initializer_list<Statement> statements) {
    for (const Statement& statement : statements) add(statement);
    if (statements.size() > 0 && statements.end()[-1].kind_ == Statement::Kind::simple)
        steps_.back().ends_program = true;
}

void Statements::add(const Statement& statement) {
    std::size_t at = steps_.size();
    Step step{statement.kind_ != Statement::Kind::simple,
              statement.kind_ == Statement::Kind::simple,
              false,
              statement.simple_,
              statement.condition_,
              statement.line_,
              statement.line_,
              at + 1,
              at + 1};
    steps_.push_back(std::move(step));
    switch (statement.kind_) {
        case Statement::Kind::simple:
            return;
        case Statement::Kind::conditional: {
            // The test, the then branch, the else branch, and the step after the If.
            std::size_t then_size = statement.first_->steps_.size();
            std::size_t else_size = statement.second_ ? statement.second_->steps_.size() : 0;
            std::size_t after = at + 1 + then_size + else_size;
            steps_[at].next = then_size > 0 ? at + 1 : after;
            steps_[at].otherwise = else_size > 0 ? at + 1 + then_size : after;
            add_branch(*statement.first_, statement.line_, after);
            if (statement.second_) add_branch(*statement.second_, statement.line_, after);
            return;
        }
        case Statement::Kind::loop: {
            // The test, the body going back to the test, and the step after the While.
            std::size_t body_size = statement.first_->steps_.size();
            std::size_t after = at + 1 + body_size;
            steps_[at].next = body_size > 0 ? at + 1 : at;  // an empty body: test again
            steps_[at].otherwise = after;
            add_branch(*statement.first_, statement.line_, at);
            return;
        }
    }
}

// Lays out a branch's steps here; its end leads on to `after`. Its own statements run their
// handler inside the compound statement, and none of them is the last of a program.
void Statements::add_branch(const Statements& branch, int compound_line, std::size_t after) {
    std::size_t base = steps_.size();
    std::size_t branch_end = branch.steps_.size();
    auto placed = [&](std::size_t index) { return index == branch_end ? after : base + index; };
    for (const Step& inner : branch.steps_) {
        Step step = inner;
        if (step.outermost) step.handler_line = compound_line;
        step.outermost = false;
        step.ends_program = false;
        step.next = placed(step.next);
        step.otherwise = placed(step.otherwise);
        steps_.push_back(std::move(step));
    }
}

void Statements::run() const {
    run_from(false);
}
void Statements::run_as_program() const {
    run_from(true);
}

// A trapped failure in a simple step, or in a test, runs the handler and resumes at the
// step's next one: after the statement, or into the branch taken when the condition holds.
void Statements::run_from(bool is_program) const {
    Running running;
    const InnermostLineKept entry;
    const Step* const steps = steps_.data();
    const std::size_t end = steps_.size();
    std::size_t at = 0;
    while (at != end) {
        const Step& step = steps[at];
        g_innermost_line = step.line;
        try {
            if (step.is_test) {
                at = step.condition() ? step.next : step.otherwise;
            } else {
                step.action();
                at = step.next;
            }
        } catch (const TrappedFailure&) {
            g_innermost_line = step.outermost ? entry.line() : step.handler_line;
            run_handler();
            if (is_program && step.ends_program) raise_error(error::no_line_number);
            at = step.next;
        }
    }
}

}  // namespace pw
