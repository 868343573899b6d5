// The keyboard when standard input is a terminal: read raw and without echo from the first
// poll on (a program that never reads a key leaves the terminal's modes alone), its bytes
// decoded into PC keys. An Esc that the rest of a sequence does not follow within 50 ms is
// the Esc key. Like the PC's keyboard buffer it holds at most 15 keys: the terminal is read
// only once they are all taken, and keys beyond them in what was read are lost, as keys typed
// into a full buffer are; a sequence begun at the end of a read waits for its rest.
#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "host/console/input_stream.h"
#include "host/console/keyboard.h"

namespace host {

class LateCursorAnswer;

inline constexpr std::chrono::milliseconds escape_timeout{50};
inline constexpr std::size_t keyboard_buffer_keys = 15;

class TerminalKeyboard final : public Keyboard {
  public:
    // `typed_ahead`: bytes already read from the terminal (while asking it for its cursor);
    // `late_answer`: that question's answer when it is still due, to be dropped when it comes.
    explicit TerminalKeyboard(int fd, std::string_view typed_ahead = {},
                              std::shared_ptr<LateCursorAnswer> late_answer = nullptr);

    std::optional<Key> poll() override;
    bool at_end() const override { return input_.ended() && waiting_ == 0 && partial_.empty(); }
    void discard_pending() override;
    std::optional<Key> wait() override;

  private:
    void enter_raw_mode();
    // Reads what comes within the timeout and decodes it.
    void read_keys(int timeout_ms);
    // Decodes bytes into the buffer, after what a sequence begun has so far. `complete`: no
    // more bytes come soon, so a begun sequence is taken as it stands.
    void decode(std::string_view bytes, bool complete);
    // Takes a begun sequence as it stands once its rest can no longer come.
    void settle_partial();
    bool sequence_timed_out() const;
    // How long to wait for the rest of a sequence begun, in milliseconds.
    int sequence_wait() const;
    void keep(Key key);
    std::optional<Key> take();

    InputStream input_;
    std::shared_ptr<LateCursorAnswer> late_answer_;
    std::array<Key, keyboard_buffer_keys> keys_{};  // a ring: `waiting_` keys from `first_` on
    std::size_t first_ = 0;
    std::size_t waiting_ = 0;
    std::string partial_;    // a sequence begun whose rest has not come yet
    bool skipping_ = false;  // inside an over-long sequence, dropped up to its final byte
    std::string chunk_;      // what one read brought
    std::chrono::steady_clock::time_point last_byte_;
    bool raw_ = false;
};

}  // namespace host
