// Ends by a signal. The handler may only make async-signal-safe calls: it gives the terminal
// back first (input modes, scrolling region, cursor), then writes the copy of the screen dump
// kept at the last console operation, and ends the process by the same signal, so that the
// shell reports 128 + N. Output still waiting in buffers when the signal comes is dropped:
// writing it after the terminal restore could undo the restore, and writing it before could
// send half of whatever the interrupted code was building.
#pragma once

namespace host {

// Installed before anything changes the terminal.
void install_signal_handlers();

}  // namespace host
