// What the program must give back to the terminal at every end, and take again after a stop:
// the input modes the keyboard changed and the output modes the display changed. Kept in
// static storage so that a signal handler can give them back and take them again with
// async-signal-safe calls only.
//
// Every step of giving back is made before the note that it is due is cleared, so that a
// signal that comes in the middle of it gives back again whatever may still be undone: twice
// is harmless, never is not.
#pragma once

#include <string_view>

struct termios;

namespace host {

// The modes of this terminal are being changed from `found` to `set`; `found` is given back at
// the end and for a stop, `set` taken again after it. Modes remembered earlier and not given
// back stay the ones given back (the start's question for the cursor, still unanswered,
// changed them before the keyboard did).
void remember_terminal_modes(int fd, const termios& found, const termios& set);
// The code that changed the modes gives them back now: nothing to do for them any more.
void give_back_terminal_modes();
// The display changed output modes; these bytes to standard output undo them (at most 127).
void remember_terminal_reset(std::string_view bytes);

// Gives back what was remembered, once, for good: nothing takes the terminal again after it.
// Async-signal-safe.
void restore_terminal() noexcept;

// For a stop: gives back the modes and writes the reset, keeping both for the end.
// Async-signal-safe.
void give_back_terminal_for_stop() noexcept;
// After a continue: sets the program's input modes again. False when the terminal is not the
// program's to take (given back for good, nothing taken yet, or the program is not in the
// terminal's foreground); the display then draws nothing either. Async-signal-safe.
bool take_terminal_again() noexcept;

}  // namespace host
