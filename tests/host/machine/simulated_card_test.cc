#include "host/machine/simulated_card.h"

#include <gtest/gtest.h>

#include "tests/support/card_reads.h"

namespace host {
namespace {

using pw::testing::reads_until_clear;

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

// Before the first trigger the status port reads FEh however often it is read, whatever the
// counts and the trigger port; those reads take nothing from the first trigger's count.
TEST(SimulatedCard, EveryReadBeforeTheFirstTriggerIsClearAndCountsForNothing) {
    struct Row {
        Port trigger;
        std::vector<int> counts;
    } rows[] = {
        {card_trigger_port, {1}},
        {card_trigger_port, {3, 70}},
        {card_trigger_port_alt, {48}},
        {card_trigger_port_alt, {300}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << row.trigger << " " << row.counts[0]);
        SimulatedCard card(row.trigger, row.counts);
        for (int read = 1; read <= 400; ++read)
            ASSERT_EQ(card.in(card_status_port), status_fallen) << "read " << read;
        card.out(row.trigger, 1);
        EXPECT_EQ(reads_until_clear(card), row.counts[0]);
    }
}

TEST(NoCard, ReadsFloatingBus) {
    NoCard none;
    none.out(card_trigger_port, 1);
    EXPECT_EQ(none.in(card_status_port), 0xFF);
}

}  // namespace
}  // namespace host
