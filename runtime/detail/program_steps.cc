/*
 * Keeps one list of callables for each StepList value, sorted as they register, so that running a
 * list is a plain walk from front to back.
 */
#include "runtime/detail/program_steps.h"

#include <algorithm>
#include <vector>

namespace pw {

namespace {
struct Step {
    StepOrder order;
    std::function<void()> run;
};

std::vector<Step>& steps_of(StepList list) {
    // Built on first use, so a registration at namespace scope finds it ready whichever source
    // file initializes first.
    static std::vector<Step> lists[4];
    return lists[static_cast<int>(list)];
}

void run_all(StepList list) {
    for (const Step& step : steps_of(list)) step.run();
}
}  // namespace

StepRegistration::StepRegistration(StepList list, StepOrder order, std::function<void()> step) {
    auto& steps = steps_of(list);
    // Lands after equal orders: 10 added to a list of 10 and 40 goes second.
    auto at = std::upper_bound(steps.begin(), steps.end(), order,
                               [](StepOrder o, const Step& s) { return o < s.order; });
    steps.insert(at, Step{order, std::move(step)});
}

void run_start_steps() {
    run_all(StepList::start);
}
void run_failure_steps() {
    run_all(StepList::failure);
}

void run_end_steps(StepList list, const std::function<void(std::exception_ptr)>& on_failure) {
    for (const Step& step : steps_of(list)) {
        try {
            step.run();
        } catch (...) {
            on_failure(std::current_exception());
        }
    }
}

}  // namespace pw
