// The in-memory stand-ins for what answers at the ports: the simulated card, and no card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/machine/port_bus.h"

namespace host {

// No card: every read gives FFh, writes go nowhere.
class NoCard final : public PortBus {
  public:
    std::uint8_t in(Port) override { return floating_bus; }
    void out(Port, std::uint8_t) override {}
};

// What the card's status port reads: bit 0 set while the card is still counting out its
// timing after a trigger, clear once it has fallen (and before the first trigger).
inline constexpr std::uint8_t status_counting = 0xFF;
inline constexpr std::uint8_t status_fallen = 0xFE;

// The simulated card. Every write to its trigger port takes the next count N from its list
// (starting over after the last); port 201h then reads FFh on the first N - 1 reads and FEh
// from the N-th on. Before the first trigger it reads FEh.
class SimulatedCard final : public PortBus {
  public:
    static constexpr int default_count = 48;
    explicit SimulatedCard(Port trigger_port = card_trigger_port,
                           std::vector<int> counts = {default_count});

    std::uint8_t in(Port port) override;
    void out(Port port, std::uint8_t value) override;

    // The last byte written to the trigger port: the card's setting.
    std::uint8_t setting() const { return setting_; }
    int triggers() const { return triggers_; }

  private:
    Port trigger_port_;
    std::vector<int> counts_;
    std::size_t next_count_ = 0;
    int falls_at_ = 0;  // 0 before the first trigger
    int reads_since_trigger_ = 0;
    int triggers_ = 0;
    std::uint8_t setting_ = 0;
};

}  // namespace host
