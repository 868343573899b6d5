// Ends by a signal: the host's exit actions (terminal restored, screen dumped, logs flushed)
// still run, and the process then ends by the same signal, so the shell reports 128 + N.
#pragma once

namespace host {

void install_signal_handlers();

}  // namespace host
