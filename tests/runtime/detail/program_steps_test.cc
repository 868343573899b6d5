// The step lists run their steps by order, and steps of one order as they were registered.
#include "runtime/detail/program_steps.h"

#include <gtest/gtest.h>

#include <string>

namespace pw {
namespace {

// Steps on the failure list, which runs on every failure of every test of this program: they
// note themselves only while this test records.
bool recording = false;
std::string ran;

void note(char step) {
    if (recording) ran += step;
}

constexpr StepOrder late{200};
constexpr StepOrder early{190};
const StepRegistration first_of_late(StepList::failure, late, [] { note('1'); });
const StepRegistration second_of_late(StepList::failure, late, [] { note('2'); });
const StepRegistration earlier_registered_later(StepList::failure, early, [] { note('0'); });
const StepRegistration third_of_late(StepList::failure, late, [] { note('3'); });

TEST(StepLists, ByOrderThenAsRegistered) {
    recording = true;
    ran.clear();
    run_failure_steps();
    recording = false;
    EXPECT_EQ(ran, "0123");
}

}  // namespace
}  // namespace pw
