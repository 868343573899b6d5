/*
 * Exercises the port buses that answer without hardware, and the setting text from which one is
 * built. A write to the card's trigger port takes the next count from its list, and bit 0 of the
 * status port then stays set until the read of that number. Most checks follow the same path, one
 * trigger and then reads until the bit is clear.
 */
#include "host/port_bus.h"

#include <gtest/gtest.h>

#include "host/settings.h"

namespace host {
namespace {

// Reads port 201h until bit 0 is clear, as the timing probe does; gives the count.
int reads_until_clear(PortBus& bus, int limit = 999) {
    for (int n = 1; n <= limit; ++n)
        if ((bus.in(card_status_port)&1) == 0) return n;
    // A bus whose bit never falls, such as one that keeps reading FFh, ends here instead of
    // looping forever.
    return limit;
}

TEST(SimulatedCard, ReadsClearBeforeTheFirstTrigger) {
    SimulatedCard card;
    EXPECT_EQ(card.in(card_status_port), 0xFE);
}

TEST(SimulatedCard, BitFallsAtTheNthReadOfEveryTrigger) {
    SimulatedCard card(card_trigger_port, {3, 70});
    card.out(card_trigger_port, 1);
    EXPECT_EQ(card.in(card_status_port), 0xFF);
    EXPECT_EQ(card.in(card_status_port), 0xFF);
    EXPECT_EQ(card.in(card_status_port), 0xFE);
    EXPECT_EQ(card.in(card_status_port), 0xFE);  // stays clear after the N-th read
    card.out(card_trigger_port, 1);
    // The extra read after the third took nothing from this trigger's 70.
    EXPECT_EQ(reads_until_clear(card), 70);
    card.out(card_trigger_port, 1);  // the list starts over
    EXPECT_EQ(reads_until_clear(card), 3);
}

TEST(SimulatedCard, OnlyItsTriggerPortTriggersAndHoldsTheSetting) {
    SimulatedCard card(card_trigger_port_alt, {5});
    card.out(card_trigger_port, 0x0B);  // not its address: ignored
    EXPECT_EQ(card.triggers(), 0);
    card.out(card_trigger_port_alt, 0x0B);
    EXPECT_EQ(card.setting(), 0x0B);
    EXPECT_EQ(card.triggers(), 1);
    EXPECT_EQ(reads_until_clear(card), 5);
    EXPECT_EQ(card.in(0x300), floating_bus);
}

TEST(NoCard, ReadsFloatingBus) {
    NoCard none;
    none.out(card_trigger_port, 1);
    EXPECT_EQ(none.in(card_status_port), 0xFF);
}

struct CardSettingRow {
    const char* value;
    Port trigger;
    int first_count;
    // Measured after a second trigger, to tell a list that moves on from a single count that
    // repeats.
    int second_count;
};

TEST(CardSetting, AcceptedValues) {
    // Without a list the count is 48 for both triggers, and without an @ part the port is the one
    // that @200 selects.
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
    // 0 and 1000 lie just outside the counts 1 and 999 accepted above; a colon or comma with no
    // number after it is refused too.
    for (const char* value : {"", "simx", "sim:", "sim:0", "sim:1000", "sim:4,", "sim@201", "sim:a",
                              "card", "sim:-1", "sim@202:"}) {
        SCOPED_TRACE(value);
        try {
            parse_card_setting(value);
            // Reached only when parsing returned; it records the failure without leaving the loop,
            // so the remaining values are still tried.
            ADD_FAILURE() << "accepted";
        } catch (const SettingError& error) {
            EXPECT_EQ(error.name(), "PW_CARD");
        }
    }
}

}  // namespace
}  // namespace host
