/*
 * Runs the machine-code timing routine against a simulated card and checks its count, its port
 * writes and the bytes it leaves in memory. allocate must come first, since it provides the
 * buffer; load_and_run then stores the routine there with the trigger offset patched in and runs
 * it. run executes whatever the buffer holds at that moment, so it needs an earlier load.
 */
#include "programmer/timing_probe.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/machine_fixture.h"
#include "tests/support/raises.h"

namespace pwtune {
namespace {

using Bytes = std::vector<int>;

// The inherited constructors let a derived fixture pass an arena size through to MachineFixture.
class TimingProbeTest : public pw::testing::MachineFixture {
  protected:
    using MachineFixture::MachineFixture;

    // Both ends are included: buffer_bytes(3, 5) gives three bytes.
    Bytes buffer_bytes(int first, int last) const {
        Bytes bytes;
        for (int i = first; i <= last; ++i)
            bytes.push_back(byte_at(probe.buffer_segment(), static_cast<pw::Word>(i)));
        return bytes;
    }

    TimingProbe probe;
};

TEST_F(TimingProbeTest, CountIsTheReadThatFirstShowsBit0Clear) {
    // Falling at read 256 and not falling within the limit both give 256, so the count alone
    // cannot tell the two apart.
    const struct {
        int falls_at;
        int count;
    } rows[] = {
        {1, 1},      // already clear at the first read
        {70, 70},    // clear first at the 70th read
        {256, 256},  // clear at the last read allowed
        {257, 256},  // never clear within the read limit
    };
    probe.allocate();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.falls_at);
        card_answers({row.falls_at});
        probe.load_and_run(0);
        EXPECT_EQ(probe.probe_count, row.count);
        EXPECT_TRUE(host.cpu->interrupts_enabled());  // the routine unmasked them again
        EXPECT_EQ(pw::current_segment(), pw::data_segment());
    }
}

TEST_F(TimingProbeTest, TriggerOffsetPatchesThePortOfTheTriggerWrite) {
    const struct {
        int trigger_offset;
        Bytes move_dx;  // bytes 3 to 5: MOV DX,0200h + trigger offset
        host::Port port;
    } rows[] = {
        {0, {0xBA, 0x00, 0x02}, 0x200},
        {2, {0xBA, 0x02, 0x02}, 0x202},
    };
    probe.allocate();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.trigger_offset);
        card_answers({48}, row.port);
        // Writes pile up from row to row; without the clear, the second row would find two instead
        // of one.
        recorded->writes.clear();
        probe.load_and_run(row.trigger_offset);
        EXPECT_EQ(buffer_bytes(3, 5), row.move_dx);
        ASSERT_EQ(recorded->writes.size(), 1u);
        EXPECT_EQ(recorded->writes[0].first, row.port);
        EXPECT_EQ(recorded->writes[0].second, 0x01);
        EXPECT_EQ(probe.probe_count, 48);
    }
}

TEST_F(TimingProbeTest, LoadStoresTheWholeRoutineAndNothingBeyond) {
    probe.allocate();
    // store_byte writes to the current segment, so the buffer's must be selected before the 0xAA
    // guard bytes go in behind the routine.
    pw::set_current_segment(probe.buffer_segment());
    for (int i = probe_routine_length; i < 80; ++i) pw::store_byte(static_cast<pw::Word>(i), 0xAA);
    probe.load_and_run(0);
    const Bytes routine = {0x55, 0x8B, 0xEC, 0xBA, 0x00, 0x02, 0xB4, 0x01, 0xB0, 0x01, 0xFA,
                           0xB9, 0x00, 0x01, 0xEE, 0xEB, 0x00, 0xBA, 0x01, 0x02, 0xEC, 0x84,
                           0xE0, 0xE0, 0xFB, 0xFB, 0xF7, 0xD9, 0x81, 0xC1, 0x00, 0x01, 0x8B,
                           0x5E, 0x06, 0x89, 0x0F, 0x5D, 0xCA, 0x02, 0x00};
    EXPECT_EQ(buffer_bytes(0, 40), routine);
    EXPECT_EQ(buffer_bytes(11, 13), (Bytes{0xB9, 0x00, 0x01}));        // MOV CX,0100h
    EXPECT_EQ(buffer_bytes(28, 31), (Bytes{0x81, 0xC1, 0x00, 0x01}));  // ADD CX,0100h
    EXPECT_EQ(buffer_bytes(41, 79), Bytes(39, 0xAA));                  // bytes 41 to 79
}

TEST_F(TimingProbeTest, RunWithoutReloadKeepsTheLastTriggerPort) {
    probe.allocate();
    // The answers are used in turn and start over after the last: the load takes 3, the four runs
    // take 60, 61, 62 and 3 again. That makes five trigger writes.
    card_answers({3, 60, 61, 62}, host::card_trigger_port_alt);
    probe.load_and_run(2);
    for (int expected : {60, 61, 62, 3}) {
        probe.run();
        EXPECT_EQ(probe.probe_count, expected);
    }
    ASSERT_EQ(recorded->writes.size(), 5u);
    for (const auto& write : recorded->writes) EXPECT_EQ(write.first, 0x202);
    // Loading again with offset 0 goes back to 200h.
    card_answers({48});
    probe.load_and_run(0);
    probe.run();
    EXPECT_EQ(recorded->writes.back().first, 0x200);
    EXPECT_EQ(probe.probe_count, 48);
}

TEST_F(TimingProbeTest, ACorruptedRoutineFailsInsteadOfRunningWild) {
    probe.allocate();
    probe.load_and_run(0);
    // The damage has to follow the load, because load_and_run would store the routine afresh,
    // whereas run takes the buffer as it stands.
    pw::set_current_segment(probe.buffer_segment());
    pw::store_byte(0, 0xCC);  // INT 3 in place of PUSH BP
    EXPECT_RAISES(pw::error::illegal_function_call, probe.run());
    EXPECT_EQ(pw::far_call_failure().substr(0, 13), "interrupt 03h");
}

class TimingProbeSmallArenaTest : public TimingProbeTest {
  protected:
    // Four paragraphs of 16 bytes are 64 bytes, more than the 41 of the routine, and allocate must
    // still refuse them.
    TimingProbeSmallArenaTest() : TimingProbeTest(4) {}
};

TEST_F(TimingProbeSmallArenaTest, FourFreeParagraphsAreOutOfMemory) {
    EXPECT_RAISES(pw::error::out_of_memory, probe.allocate());
}

}  // namespace
}  // namespace pwtune
