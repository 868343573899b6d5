// DOS console services used by the services themselves: direct console output (the error
// reports, the exit prompt, the start-up texts) and the wait for a key of the exit prompt.
#pragma once

#include <string_view>

namespace pw {

// Writes bytes one at a time to standard output: into the redirected output, or onto the
// screen at the cursor.
void dos_write(std::string_view bytes);

// Discards pending keystrokes, then waits for one key without echo.
void dos_wait_for_key();

}  // namespace pw
