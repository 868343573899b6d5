// The PW_CARD setting: which card each accepted value gives, and the values refused.
#include "host/attach_ports.h"

#include <gtest/gtest.h>

#include "host/settings.h"
#include "tests/support/card_reads.h"

namespace host {
namespace {

using pw::testing::reads_until_clear;

struct CardSettingRow {
    const char* value;
    Port trigger;
    int first_count;
    int second_count;
};

TEST(CardSetting, AcceptedValues) {
    const CardSettingRow rows[] = {
        {"sim", card_trigger_port, 48, 48},           {"sim:3,70", card_trigger_port, 3, 70},
        {"sim@202", card_trigger_port_alt, 48, 48},   {"sim@202:1", card_trigger_port_alt, 1, 1},
        {"sim@200:999,4", card_trigger_port, 999, 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        auto bus = parse_card_setting(row.value);
        bus->out(row.trigger, 1);
        EXPECT_EQ(reads_until_clear(*bus), row.first_count);
        bus->out(row.trigger, 1);
        EXPECT_EQ(reads_until_clear(*bus), row.second_count);
    }
}

TEST(CardSetting, RefusedValuesNameTheSetting) {
    for (const char* value : {"", "simx", "sim:", "sim:0", "sim:1000", "sim:4,", "sim@201", "sim:a",
                              "card", "sim:-1", "sim@202:"}) {
        SCOPED_TRACE(value);
        try {
            parse_card_setting(value);
            ADD_FAILURE() << "accepted";
        } catch (const SettingError& error) {
            EXPECT_EQ(error.name(), "PW_CARD");
        }
    }
}

}  // namespace
}  // namespace host
