// The keyboard when standard input is redirected: every byte of the input is a key, and the
// end of the input is the end of the keys.
#pragma once

#include "host/console/input_stream.h"
#include "host/console/keyboard.h"

namespace host {

class StreamKeyboard final : public Keyboard {
  public:
    explicit StreamKeyboard(int fd) : input_(fd) {}

    std::optional<Key> poll() override;
    bool at_end() const override { return input_.ended() && next_ >= bytes_.size(); }
    void discard_pending() override;
    std::optional<Key> wait() override;

  private:
    std::optional<Key> take();

    InputStream input_;
    std::string bytes_;
    std::size_t next_ = 0;
};

}  // namespace host
