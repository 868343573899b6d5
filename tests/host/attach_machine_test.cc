// The 8086 that a program's main gives the host of a process that runs machine code.
#include <gtest/gtest.h>

#include "host/host.h"
#include "host/machine/machine8086.h"
#include "host/process.h"

namespace host {
namespace {

TEST(AttachMachine, GivesTheHostAnEightyEightySixInTheStandardDosMemory) {
    Host process;
    attach_machine(process);
    ASSERT_TRUE(process.cpu);
    const DosMemory standard;
    EXPECT_EQ(process.cpu->memory().data_segment(), standard.data_segment());
    EXPECT_EQ(process.cpu->memory().free_paragraphs(), standard.free_paragraphs());
}

}  // namespace
}  // namespace host
