// The step lists that the service groups fill when the program starts: steps run before the
// first statement, steps run at program end, and steps run on every failure before it is
// trapped or reported. A service group registers its steps with a StepRegistration object at
// namespace scope in its own source file, so only the groups a program links take part.
#pragma once

#include <exception>
#include <functional>

namespace pw {

// start: before the first statement; end: closing and writing out, before the exit prompt;
// restore: giving back what the services took over at start (the screen), after it; failure:
// on every failure, before it is trapped or reported.
enum class StepList { start, end, restore, failure };

// Where a step stands in its list: lower runs first, at start, on failure and at the end
// alike; steps of one order run in the order they were registered. Every registered step:
//
//   list     order         step                                   why it stands there
//   -------  ------------  -------------------------------------  -----------------------------
//   start    trapping      no handler armed, no pending local     first: nothing after it may
//                          call, no failure being handled         meet a handler or a call left
//                          (trap.cc)                              over from an earlier run
//   start    machine_code  the current segment is the data        only resets a variable; before
//                          segment again (machine_code.cc)        the screen, which comes last
//   start    screen        take over the screen: the cursor from  last: the visible change comes
//                          where the system left it, hidden       once the rest is in place
//                          (console.cc)
//   end      channels      close every channel, writing out its   the end list runs before the
//                          buffer (files.cc)                      exit prompt, so the files are
//                                                                 complete whether or not a key
//                                                                 ever comes
//   failure  channels      end the channel selection of a read    before the failure reaches a
//                          or write (files.cc)                    handler or the default report,
//                                                                 whose output goes to the screen
//   restore  screen        show the cursor again at the           the restore list runs after the
//                          console's cursor (console.cc)          exit prompt, which is printed
//                                                                 on the taken-over screen
//
// The gaps between the numbers leave room for steps of further service groups.
enum class StepOrder : int {
    trapping = 0,
    channels = 10,
    machine_code = 30,
    screen = 40,
};

struct StepRegistration {
    StepRegistration(StepList list, StepOrder order, std::function<void()> step);
};

void run_start_steps();
// Each end step runs even when an earlier one failed; a failure goes to on_failure.
void run_end_steps(StepList list, const std::function<void(std::exception_ptr)>& on_failure);
void run_failure_steps();

// One part of an end step that does several things (closing each channel): a failure in it
// goes to the end's on_failure at once, and the step goes on with its next part. Outside
// run_end_steps the failure goes on to the caller.
void run_end_part(const std::function<void()>& part);

}  // namespace pw
