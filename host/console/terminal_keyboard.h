// The keyboard when standard input is a terminal: read raw and without echo from the first
// poll on (a program that never reads a key leaves the terminal's modes alone), its bytes
// decoded into PC keys. An Esc that the rest of a sequence does not follow within 50 ms is
// the Esc key.
#pragma once

#include <chrono>

#include "host/console/input_stream.h"
#include "host/console/keyboard.h"

namespace host {

inline constexpr std::chrono::milliseconds escape_timeout{50};

class TerminalKeyboard final : public Keyboard {
  public:
    // `typed_ahead`: bytes already read from the terminal (while asking it for its cursor).
    explicit TerminalKeyboard(int fd, std::string typed_ahead = {});

    std::optional<Key> poll() override;
    bool at_end() const override { return input_.ended() && bytes_.empty(); }
    void discard_pending() override;
    std::optional<Key> wait() override;

  private:
    void enter_raw_mode();
    // Decodes the next key from the bytes read so far.
    std::optional<Key> take();
    // How long to wait for the rest of a sequence begun, in milliseconds.
    int sequence_wait() const;

    InputStream input_;
    std::string bytes_;
    std::chrono::steady_clock::time_point last_byte_;
    bool raw_ = false;
};

}  // namespace host
