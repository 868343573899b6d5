// The keyboard when standard input is redirected: every byte of the input is a key, and the
// end of the input is the end of the keys. It reads again only once every byte of the last
// read is handed out, so that what it holds is at most one read (input_read_bytes, 4 KiB)
// however much input arrives while the program waits: the rest waits in the pipe or the file,
// and a writer that fills the pipe waits for the program.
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
    // Drops the bytes handed out and reads what comes within the timeout.
    void read_more(int timeout_ms);

    InputStream input_;
    std::string bytes_;     // the last read
    std::size_t next_ = 0;  // the first of its bytes not yet handed out
};

}  // namespace host
