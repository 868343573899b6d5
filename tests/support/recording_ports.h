// A port bus that records every write and answers reads from a simulated card.
#pragma once

#include <utility>
#include <vector>

#include "host/machine/simulated_card.h"

namespace pw::testing {

class RecordingPorts final : public host::PortBus {
  public:
    std::vector<std::pair<host::Port, std::uint8_t>> writes;
    host::SimulatedCard card;

    std::uint8_t in(host::Port port) override { return card.in(port); }
    void out(host::Port port, std::uint8_t value) override {
        writes.emplace_back(port, value);
        card.out(port, value);
    }
};

}  // namespace pw::testing
