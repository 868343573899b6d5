/*
 * Replays a list of counts: a write to the trigger port picks the next one, and status reads are
 * then counted against it.
 */
#include "host/machine/simulated_card.h"

#include <utility>

namespace host {

SimulatedCard::SimulatedCard(Port trigger_port, std::vector<int> counts)
    : trigger_port_(trigger_port), counts_(std::move(counts)) {
    // With an empty list, out() would have no count to take and would compute a remainder by zero.
    if (counts_.empty()) counts_.push_back(default_count);
}

std::uint8_t SimulatedCard::in(Port port) {
    if (port != card_status_port) return floating_bus;
    if (falls_at_ == 0) return status_fallen;
    ++reads_since_trigger_;
    // After a trigger with count 3, the reads give FFh, FFh, FEh.
    return reads_since_trigger_ < falls_at_ ? status_counting : status_fallen;
}

void SimulatedCard::out(Port port, std::uint8_t value) {
    if (port != trigger_port_) return;
    setting_ = value;
    ++triggers_;
    falls_at_ = counts_[next_count_];
    next_count_ = (next_count_ + 1) % counts_.size();
    reads_since_trigger_ = 0;
}

}  // namespace host
