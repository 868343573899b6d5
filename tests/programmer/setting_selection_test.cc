#include "programmer/setting_selection.h"

#include <gtest/gtest.h>

#include "tests/support/machine_fixture.h"

namespace pwtune {
namespace {

class SettingSelectionTest : public pw::testing::MachineFixture {
  protected:
    // The card setting chosen for a probe sum, with the one write it made.
    float select(int probe_sum, float force_value = 0, float flag_150k = 0,
                 float trigger_offset = 0) {
        SettingSelection selection;
        recorded->writes.clear();
        return selection
            .select_and_write(static_cast<pw::Integer>(probe_sum), pw::Number(force_value),
                              pw::Number(flag_150k), pw::Number(trigger_offset))
            .single();
    }
};

// Every threshold and the sum just below it: entry i selects setting i - 1 from its
// threshold up to one below the threshold of the entry before it.
TEST_F(SettingSelectionTest, EveryBoundaryOfTheThresholdTable) {
    const int thresholds[32] = {648, 608, 562, 523, 505, 480, 445, 426, 382, 363, 343,
                                324, 317, 301, 284, 273, 253, 240, 227, 217, 211, 203,
                                192, 183, 165, 158, 148, 135, 125, 107, 85,  56};
    EXPECT_EQ(select(699), 0);
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(thresholds[i]);
        EXPECT_EQ(select(thresholds[i]), i);
        // Just below an entry: the next entry's setting, or none (0) below the last.
        EXPECT_EQ(select(thresholds[i] - 1), i < 31 ? i + 1 : 0);
    }
}

TEST_F(SettingSelectionTest, SumsBelowTheLastEntryMatchNothing) {
    for (int sum : {40, 47, 55}) EXPECT_EQ(select(sum), 0) << sum;
}

TEST_F(SettingSelectionTest, Mode150kLowersByEightAndStopsAtZero) {
    EXPECT_EQ(select(343, 0, 1), 2);  // measured 10, 10 - 8 = 2
    for (int sum : {699, 648, 523, 382}) EXPECT_EQ(select(sum, 0, 1), 0) << sum;  // 0..8
    EXPECT_EQ(select(56, 0, 1), 23);                                              // 31 - 8
    EXPECT_EQ(select(40, 0, 1), 0);  // nothing matched: 0 - 8 raised to 0
}

TEST_F(SettingSelectionTest, ForcedSettingPassesNeitherModeNorLimits) {
    for (int sum : {40, 300, 699}) {
        EXPECT_EQ(select(sum, 6), 5) << sum;     // force value 6: setting 5
        EXPECT_EQ(select(sum, 6, 1), 5) << sum;  // 150k mode does not apply to it
    }
    EXPECT_EQ(select(100, 3.5f), 2.5f);  // a fraction stays as it is
}

struct ByteRow {
    float force_value;
    float trigger_offset;
    host::Port port;
    std::uint8_t byte;
};

TEST_F(SettingSelectionTest, WritesTheSettingByteOnceToTheTriggerPort) {
    const ByteRow rows[] = {
        {6, 0, 0x200, 0x0B},   // setting 5: 5 * 2 + 1 = 11
        {1, 0, 0x200, 0x01},   // setting 0: 1
        {32, 2, 0x202, 0x3F},  // setting 31: 63
        {3.5f, 0, 0x200, 6},   // setting 2.5: 6 exactly
        {2.75f, 2, 0x202, 4},  // setting 1.75: 4.5 rounds half to even: 4
        {3.75f, 0, 0x200, 6},  // setting 2.75: 6.5 rounds half to even: 6
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.force_value);
        select(300, row.force_value, 0, row.trigger_offset);
        ASSERT_EQ(recorded->writes.size(), 1u);
        EXPECT_EQ(recorded->writes[0].first, row.port);
        EXPECT_EQ(recorded->writes[0].second, row.byte);
    }
}

TEST_F(SettingSelectionTest, MeasuredSettingByteGoesToPort202WithOffsetTwo) {
    EXPECT_EQ(select(480, 0, 0, 2), 5);
    ASSERT_EQ(recorded->writes.size(), 1u);
    EXPECT_EQ(recorded->writes[0], (std::pair<host::Port, std::uint8_t>{0x202, 11}));
}

}  // namespace
}  // namespace pwtune
