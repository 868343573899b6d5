// An in-memory keyboard for tests: keys queued by the test, and optionally the end of input
// of a redirected standard input after them.
#pragma once

#include <cstddef>
#include <deque>
#include <string_view>

#include "host/console/keyboard.h"

namespace host {

class VirtualKeyboard final : public Keyboard {
  public:
    void press(Key key) { keys_.push_back(key); }
    void type(std::string_view characters);  // each byte a key with scan code 0
    void end_input() { ended_ = true; }

    std::optional<Key> poll() override;
    bool at_end() const override { return ended_ && keys_.empty(); }
    void discard_pending() override {
        keys_.clear();
        ++discards_;
    }
    std::optional<Key> wait() override;

    int discards() const { return discards_; }
    int waits() const { return waits_; }
    std::size_t waiting() const { return keys_.size(); }

  private:
    std::deque<Key> keys_;
    bool ended_ = false;
    int discards_ = 0;
    int waits_ = 0;
};

}  // namespace host
