// Reading the bytes of standard input without blocking, with the rest that keeps busy
// polling cheap: after a run of empty polls each further poll rests inside poll(2) until input
// comes or the rest is over, so an idle poll loop costs next to nothing while a key still ends
// the rest, and the poll, at once.
#pragma once

#include <cstddef>
#include <string>

namespace host {

inline constexpr int empty_polls_before_rest = 64;
inline constexpr int rest_milliseconds = 100;
// The most bytes one read takes in.
inline constexpr std::size_t input_read_bytes = 4096;

class InputStream {
  public:
    explicit InputStream(int fd) : fd_(fd) {}

    int fd() const { return fd_; }
    // Appends what can be read within the timeout (0: only what waits; -1: until something
    // comes) to `bytes`, in one read of at most input_read_bytes. Returns false once the input has
    // ended or failed.
    bool read_available(std::string& bytes, int timeout_ms);
    // The timeout for a poll that found nothing last time: 0, or the rest after a long run.
    int idle_timeout() const {
        return empty_polls_ >= empty_polls_before_rest ? rest_milliseconds : 0;
    }
    void note_poll(bool found) { empty_polls_ = found ? 0 : empty_polls_ + 1; }
    bool ended() const { return ended_; }

  private:
    int fd_;
    int empty_polls_ = 0;
    bool ended_ = false;
};

}  // namespace host
