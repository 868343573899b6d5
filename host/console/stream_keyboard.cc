/*
 * Hands out redirected input byte by byte from a one-read buffer, refilled when poll or wait finds
 * it used up.
 */
#include "host/console/stream_keyboard.h"

namespace host {

std::optional<Key> StreamKeyboard::take() {
    if (next_ >= bytes_.size()) return std::nullopt;
    // The cast keeps bytes from 128 up as 128 to 255 where char is signed.
    return Key{static_cast<std::uint8_t>(bytes_[next_++]), 0};
}

void StreamKeyboard::read_more(int timeout_ms) {
    bytes_.clear();  // every byte of the last read is handed out
    next_ = 0;
    input_.read_available(bytes_, timeout_ms);
}

std::optional<Key> StreamKeyboard::poll() {
    if (next_ >= bytes_.size()) read_more(input_.idle_timeout());
    auto key = take();
    input_.note_poll(key.has_value());
    return key;
}

void StreamKeyboard::discard_pending() {
    bytes_.clear();
    next_ = 0;
}

// Loops because a read may bring no bytes before the end.
std::optional<Key> StreamKeyboard::wait() {
    while (next_ >= bytes_.size() && !input_.ended()) read_more(-1);
    return take();
}

}  // namespace host
