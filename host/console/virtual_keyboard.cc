/*
 * Hands out queued keys in order; wait never blocks, and an empty queue gives nothing at once.
 */
#include "host/console/virtual_keyboard.h"

namespace host {

void VirtualKeyboard::type(std::string_view characters) {
    for (char c : characters) keys_.push_back(Key{static_cast<std::uint8_t>(c), 0});
}

std::optional<Key> VirtualKeyboard::poll() {
    if (keys_.empty()) return std::nullopt;
    Key key = keys_.front();
    keys_.pop_front();
    return key;
}

std::optional<Key> VirtualKeyboard::wait() {
    // Counted even when no key is queued.
    ++waits_;
    return poll();
}

}  // namespace host
