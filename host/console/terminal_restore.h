// What the program must give back to the terminal at every end: the input modes the keyboard
// changed and the output modes the display changed. Kept in static storage so that a signal
// handler can give them back with async-signal-safe calls only.
#pragma once

#include <string_view>

struct termios;

namespace host {

// The keyboard changed the modes of this terminal; these are the modes to give back.
void remember_terminal_modes(int fd, const termios& modes);
// The modes were given back by the code that changed them; nothing to do for them at the end.
void forget_terminal_modes();
// The display changed output modes; these bytes to standard output undo them (at most 127).
void remember_terminal_reset(std::string_view bytes);

// Gives back what was remembered, once. Async-signal-safe.
void restore_terminal() noexcept;

}  // namespace host
