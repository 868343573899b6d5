// The question a terminal is asked at start for its cursor position (ESC [ 6 n) and its
// answer (ESC [ row ; col R). A terminal on a slow link may answer after the wait at start;
// that answer is then still on its way and must reach neither the program's keys nor the
// program that runs next. Until it comes the terminal stays without echo (the answer is not
// shown), and the end of the run waits for it a bounded time and reads it away.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "host/console/display.h"

namespace host {

// How long the start waits for the answer, and how long after asking the end waits for an
// answer that did not come at start.
inline constexpr std::chrono::milliseconds cursor_answer_wait_at_start{150};
inline constexpr std::chrono::milliseconds cursor_answer_wait_in_all{1500};

// Finds "ESC [ row ; col R" in the bytes; removes it and returns the position.
std::optional<CellPosition> take_cursor_report(std::string& bytes);

// An answer still due. The terminal it was asked on stays open for the rest of the run: its
// modes are given back through it at the end.
class LateCursorAnswer {
  public:
    // `received`: what the terminal sent while the start waited (it may hold the answer's
    // first bytes).
    LateCursorAnswer(int terminal, std::chrono::steady_clock::time_point deadline,
                     std::string received);

    bool due() const { return due_; }
    // The keyboard found the answer among its bytes.
    void arrived() { due_ = false; }
    // Waits until the answer has come or the deadline has passed, reading away what the
    // terminal sends until then.
    void drain();

  private:
    int terminal_;
    std::chrono::steady_clock::time_point deadline_;
    std::string received_;
    bool due_ = true;
};

struct CursorQuestion {
    std::optional<CellPosition> answer;
    std::string typed_ahead;                 // key bytes that came while the answer was awaited
    std::shared_ptr<LateCursorAnswer> late;  // set when asked and not answered in time
};

// Asks the controlling terminal for its cursor position and waits for the answer a short
// time. Nothing is asked when there is no controlling terminal.
CursorQuestion ask_cursor_position();

}  // namespace host
