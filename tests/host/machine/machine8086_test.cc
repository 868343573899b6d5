#include "host/machine/machine8086.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/machine/simulated_card.h"
#include "tests/support/probe_routine.h"

namespace host {
namespace {

using pw::testing::probe_routine;
using pw::testing::probe_trigger_offset_byte;

// Every port access in order, answered by a simulated card.
class AccessLog final : public PortBus {
  public:
    explicit AccessLog(SimulatedCard card) : card_(std::move(card)) {}
    std::vector<std::string> accesses;

    std::uint8_t in(Port port) override {
        std::uint8_t value = card_.in(port);
        accesses.push_back("IN " + std::to_string(port) + " " + std::to_string(value));
        return value;
    }
    void out(Port port, std::uint8_t value) override {
        card_.out(port, value);
        accesses.push_back("OUT " + std::to_string(port) + " " + std::to_string(value));
    }

  private:
    SimulatedCard card_;
};

class Machine8086Test : public ::testing::Test {
  protected:
    static constexpr Offset count_address = 0x0040;  // the probe count in the data segment

    Machine8086Test() {
        auto block = machine.memory().allocate_paragraphs(5);
        buffer = *block;
    }

    void load(const std::vector<std::uint8_t>& code) {
        for (std::size_t i = 0; i < code.size(); ++i)
            machine.memory().write_byte(linear_address(buffer, static_cast<Offset>(i)), code[i]);
    }
    void load_probe(std::uint8_t trigger_offset) {
        std::vector<std::uint8_t> code(probe_routine.begin(), probe_routine.end());
        code[probe_trigger_offset_byte] = trigger_offset;
        load(code);
    }

    CallResult call(PortBus& ports) {
        const std::uint16_t arguments[] = {count_address};
        return machine.far_call(FarCall{buffer, 0, machine.memory().data_segment(), arguments},
                                ports);
    }
    std::uint16_t count() const {
        return machine.memory().read_word(machine.memory().data_segment(), count_address);
    }

    Machine8086 machine;
    Segment buffer = 0;
};

TEST_F(Machine8086Test, TheStackIsASegmentOfItsOwn) {
    EXPECT_NE(machine.memory().stack_segment(), machine.memory().data_segment());
}

struct CountRow {
    int falls_at;  // the card's status bit falls at this read
    std::uint16_t count;
};

TEST_F(Machine8086Test, ProbeCountsReadsUntilTheStatusBitFalls) {
    const CountRow rows[] = {
        {1, 1},      // clear at the first read
        {70, 70},    // clear first at the 70th read
        {256, 256},  // the 256th read is the last
        {257, 256},  // never clear within the read limit: 256 - 0 reads left
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.falls_at);
        load_probe(0);
        AccessLog log(SimulatedCard(card_trigger_port, {row.falls_at}));
        CallResult result = call(log);
        ASSERT_TRUE(result.ok()) << result.describe();
        EXPECT_EQ(count(), row.count);
        // One trigger write, then exactly one read of 201h per count.
        ASSERT_EQ(log.accesses.size(), 1u + row.count);
        EXPECT_EQ(log.accesses.front(), "OUT 512 1");  // 200h
        EXPECT_EQ(log.accesses.back(),
                  row.count == 256 && row.falls_at > 256 ? "IN 513 255" : "IN 513 254");
        EXPECT_EQ(result.unmasked_port_accesses, 0u);  // all within CLI ... STI
        EXPECT_TRUE(result.flags & interrupt_flag);    // STI before the return
    }
}

// The machine counts the port accesses made while interrupts could be served: the probe must
// make none (above); a routine that never masks interrupts makes every one of them so.
TEST_F(Machine8086Test, PortAccessesOutsideCliAndStiAreCounted) {
    // MOV DX,0200h; MOV AL,01h; OUT DX,AL; MOV DX,0201h; IN AL,DX; IN AL,DX; RETF 2
    const std::vector<std::uint8_t> unmasked = {0xBA, 0x00, 0x02, 0xB0, 0x01, 0xEE, 0xBA,
                                                0x01, 0x02, 0xEC, 0xEC, 0xCA, 0x02, 0x00};
    load(unmasked);
    SimulatedCard card(card_trigger_port, {48});
    CallResult result = call(card);
    ASSERT_TRUE(result.ok()) << result.describe();
    EXPECT_EQ(result.unmasked_port_accesses, 3u);  // one OUT, two INs

    // The same with CLI first and STI before the return: none.
    std::vector<std::uint8_t> masked = {0xFA};
    masked.insert(masked.end(), unmasked.begin(), unmasked.end() - 3);
    masked.insert(masked.end(), {0xFB, 0xCA, 0x02, 0x00});
    load(masked);
    result = call(card);
    ASSERT_TRUE(result.ok()) << result.describe();
    EXPECT_EQ(result.unmasked_port_accesses, 0u);
}

TEST_F(Machine8086Test, TriggerOffsetTwoWritesTo202h) {
    load_probe(2);
    AccessLog log(SimulatedCard(card_trigger_port_alt, {9}));
    CallResult result = call(log);
    ASSERT_TRUE(result.ok()) << result.describe();
    EXPECT_EQ(log.accesses.front(), "OUT 514 1");  // 202h
    EXPECT_EQ(count(), 9);
}

TEST_F(Machine8086Test, NoCardCountsTheFullReadLimit) {
    load_probe(0);
    NoCard none;  // 201h reads FFh: bit 0 never falls
    ASSERT_TRUE(call(none).ok());
    EXPECT_EQ(count(), 256);
}

TEST_F(Machine8086Test, RepeatedCallsReuseTheLoadedCode) {
    load_probe(0);
    SimulatedCard card(card_trigger_port, {3, 48, 200});
    for (std::uint16_t expected : {3, 48, 200, 3}) {
        ASSERT_TRUE(call(card).ok());
        EXPECT_EQ(count(), expected);
    }
    EXPECT_EQ(card.triggers(), 4);
}

TEST_F(Machine8086Test, TheArgumentIsReadThroughSSAndStoredThroughDS) {
    // PUSH BP; MOV BP,SP; MOV AX,[BP+6]; MOV [0010h],AX; POP BP; RETF 2: copies the
    // argument (above BP and the far return address) into DS:0010h.
    NoCard none;
    load({0x55, 0x8B, 0xEC, 0x8B, 0x46, 0x06, 0xA3, 0x10, 0x00, 0x5D, 0xCA, 0x02, 0x00});
    CallResult result = call(none);
    ASSERT_TRUE(result.ok()) << result.describe();
    EXPECT_EQ(machine.memory().read_word(machine.memory().data_segment(), 0x0010), count_address);
}

struct BrokenRow {
    const char* what;
    std::vector<std::uint8_t> code;
    CallOutcome outcome;
};

TEST_F(Machine8086Test, BrokenCodeFailsClearly) {
    const BrokenRow rows[] = {
        {"invalid opcode", {0x0F, 0xFF}, CallOutcome::interrupt},
        {"INT 21h", {0xCD, 0x21}, CallOutcome::interrupt},
        {"JMP $", {0xEB, 0xFE}, CallOutcome::endless_jump},
        {"NOP; JMP back", {0x90, 0xEB, 0xFD}, CallOutcome::instruction_limit},
        {"JMP F000:0000", {0xEA, 0x00, 0x00, 0x00, 0xF0}, CallOutcome::unbacked_memory},
        // MOV AX,F000h; MOV DS,AX; MOV [0],AL
        {"write to F0000h",
         {0xB8, 0x00, 0xF0, 0x8E, 0xD8, 0xA2, 0x00, 0x00},
         CallOutcome::unbacked_memory},
        {"HLT", {0xF4}, CallOutcome::halted},
        {"RETF leaving the argument", {0xCB}, CallOutcome::registers_changed},
        {"RETF 2 with BP changed", {0x8B, 0xEC, 0xCA, 0x02, 0x00}, CallOutcome::registers_changed},
        // Each of the caller's registers alone: MOV SI,1 / MOV DI,1 / MOV AX,1234h and MOV DS,AX
        // or MOV ES,AX; then RETF 2.
        {"RETF 2 with SI changed",
         {0xBE, 0x01, 0x00, 0xCA, 0x02, 0x00},
         CallOutcome::registers_changed},
        {"RETF 2 with DI changed",
         {0xBF, 0x01, 0x00, 0xCA, 0x02, 0x00},
         CallOutcome::registers_changed},
        {"RETF 2 with DS changed",
         {0xB8, 0x34, 0x12, 0x8E, 0xD8, 0xCA, 0x02, 0x00},
         CallOutcome::registers_changed},
        {"RETF 2 with ES changed",
         {0xB8, 0x34, 0x12, 0x8E, 0xC0, 0xCA, 0x02, 0x00},
         CallOutcome::registers_changed},
        {"RETF 2 with only AX changed",
         {0xB8, 0x34, 0x12, 0xCA, 0x02, 0x00},
         CallOutcome::returned},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        load(row.code);
        AccessLog log(SimulatedCard{});
        CallResult result = call(log);
        EXPECT_EQ(result.outcome, row.outcome) << result.describe();
        EXPECT_LE(result.instructions, far_call_instruction_limit);
        EXPECT_TRUE(log.accesses.empty());
    }
}

TEST_F(Machine8086Test, CodeThatLeavesInterruptsMaskedIsSeen) {
    EXPECT_TRUE(machine.interrupts_enabled());
    load({0xFA, 0xCA, 0x02, 0x00});  // CLI; RETF 2
    NoCard none;
    ASSERT_TRUE(call(none).ok());
    EXPECT_FALSE(machine.interrupts_enabled());
    load_probe(0);
    ASSERT_TRUE(call(none).ok());
    EXPECT_TRUE(machine.interrupts_enabled());  // the probe's STI
}

TEST_F(Machine8086Test, AnInterruptNamesItsNumberAndPlace) {
    load({0x0F, 0xFF});
    NoCard none;
    CallResult result = call(none);
    EXPECT_EQ(result.interrupt_number, 6);  // invalid opcode
    EXPECT_EQ(result.describe().substr(0, 13), "interrupt 06h");
    // The machine still works after a failure.
    load_probe(0);
    EXPECT_TRUE(call(none).ok());
}

}  // namespace
}  // namespace host
