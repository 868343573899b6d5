/*
 * Hands out buffered input bytes one at a time as keys, refilling the buffer from the input stream
 * when next_ has reached its end.
 */
#include "host/console/stream_keyboard.h"

namespace host {

std::optional<Key> StreamKeyboard::take() {
    if (next_ >= bytes_.size()) {
        // Every byte is spent: the buffer starts over rather than growing.
        bytes_.clear();
        next_ = 0;
        return std::nullopt;
    }
    return Key{static_cast<std::uint8_t>(bytes_[next_++]), 0};
}

std::optional<Key> StreamKeyboard::poll() {
    if (next_ >= bytes_.size()) input_.read_available(bytes_, input_.idle_timeout());
    auto key = take();
    input_.note_poll(key.has_value());
    return key;
}

void StreamKeyboard::discard_pending() {
    bytes_.clear();
    next_ = 0;
}

std::optional<Key> StreamKeyboard::wait() {
    while (next_ >= bytes_.size() && !input_.ended()) input_.read_available(bytes_, -1);
    return take();
}

}  // namespace host
