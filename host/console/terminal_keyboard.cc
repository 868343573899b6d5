#include "host/console/terminal_keyboard.h"

#include <termios.h>

#include "host/console/key_decoder.h"
#include "host/console/terminal_restore.h"

namespace host {

namespace {
using Clock = std::chrono::steady_clock;
}

TerminalKeyboard::TerminalKeyboard(int fd, std::string typed_ahead)
    : input_(fd), bytes_(std::move(typed_ahead)), last_byte_(Clock::now()) {}

void TerminalKeyboard::enter_raw_mode() {
    if (raw_) return;
    raw_ = true;
    termios modes;
    if (::tcgetattr(input_.fd(), &modes) != 0) return;
    remember_terminal_modes(input_.fd(), modes);
    termios raw = modes;
    // No line editing, no echo, Ctrl-C and Ctrl-S as keys, Enter as CR.
    raw.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(input_.fd(), TCSANOW, &raw);
}

std::optional<Key> TerminalKeyboard::take() {
    while (!bytes_.empty()) {
        bool complete = Clock::now() - last_byte_ >= escape_timeout || input_.ended();
        DecodedKey decoded = decode_key(bytes_, complete);
        if (decoded.length == 0) return std::nullopt;  // the rest of a sequence may follow
        bytes_.erase(0, decoded.length);
        if (decoded.key) return decoded.key;
    }
    return std::nullopt;
}

int TerminalKeyboard::sequence_wait() const {
    auto left = escape_timeout - (Clock::now() - last_byte_);
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return ms > 0 ? static_cast<int>(ms) : 0;
}

std::optional<Key> TerminalKeyboard::poll() {
    enter_raw_mode();
    std::size_t before = bytes_.size();
    input_.read_available(bytes_, bytes_.empty() ? input_.idle_timeout() : 0);
    if (bytes_.size() > before) last_byte_ = Clock::now();
    auto key = take();
    input_.note_poll(key.has_value());
    return key;
}

void TerminalKeyboard::discard_pending() {
    enter_raw_mode();
    ::tcflush(input_.fd(), TCIFLUSH);
    bytes_.clear();
}

std::optional<Key> TerminalKeyboard::wait() {
    enter_raw_mode();
    for (;;) {
        if (auto key = take()) return key;
        if (input_.ended()) return std::nullopt;
        std::size_t before = bytes_.size();
        input_.read_available(bytes_, bytes_.empty() ? -1 : sequence_wait());
        if (bytes_.size() > before) last_byte_ = Clock::now();
    }
}

}  // namespace host
