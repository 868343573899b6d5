// A host with an 8086 in DOS memory and a simulated card whose port writes are recorded,
// installed as the current host for one test: the fixture of the tests of loaded machine code,
// of the timing probe and of the setting write.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/machine/machine8086.h"
#include "host/machine/simulated_card.h"
#include "runtime/machine_code.h"
#include "tests/support/recording_ports.h"

namespace pw::testing {

class MachineFixture : public ::testing::Test {
  protected:
    // `arena_paragraphs`: the free DOS memory that allocations take from.
    explicit MachineFixture(
        std::uint16_t arena_paragraphs = host::DosMemoryLayout{}.arena_paragraphs) {
        host::DosMemoryLayout layout;
        layout.arena_paragraphs = arena_paragraphs;
        host.cpu = std::make_unique<host::Machine8086>(layout);
        auto ports = std::make_unique<RecordingPorts>();
        recorded = ports.get();
        host.ports = std::move(ports);
        host::set_current(&host);
        set_current_segment(data_segment());
    }
    ~MachineFixture() override { host::set_current(nullptr); }

    // The card's status bit falls at these reads, one per trigger, at the given port.
    void card_answers(std::vector<int> counts, host::Port port = host::card_trigger_port) {
        recorded->card = host::SimulatedCard(port, std::move(counts));
    }
    std::uint8_t byte_at(Segment segment, Word offset) const {
        return host.cpu->memory().read_byte(host::linear_address(segment, offset));
    }

    host::Host host;
    RecordingPorts* recorded = nullptr;
};

}  // namespace pw::testing
