// The step lists that the service groups fill when the program starts: steps run before the
// first statement, steps run at program end, and steps run on every failure before it is
// trapped or reported. A service group registers its steps with a StepRegistration object at
// namespace scope in its own source file, so only the groups a program links take part.
#pragma once

#include <exception>
#include <functional>
#include <string_view>

namespace pw {

// end: closing and writing out, before the exit prompt; restore: giving back what the services
// took over at start (the screen), after it.
// What a start step throws when the services cannot start; the text is printed alone and the
// program ends with exit status 0.
struct StartupFailure {
    std::string_view text;
};

enum class StepList { start, end, restore, failure };

// Lower order runs first at start and on failure; at the end, the lists run in the same order.
struct StepRegistration {
    StepRegistration(StepList list, int order, std::function<void()> step);
};

void run_start_steps();
// Each end step runs even when an earlier one failed; a failure goes to on_failure.
void run_end_steps(StepList list, const std::function<void(std::exception_ptr)>& on_failure);
void run_failure_steps();

}  // namespace pw
