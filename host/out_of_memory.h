// What a process can still do when memory has run out (the runtime's report of it, which
// needs no memory): write straight to standard output, with or without a host, and end at once.
#pragma once

#include <string_view>

namespace host {

// Writes bytes straight to the process's standard output.
void write_to_standard_output(std::string_view bytes);

// Ends the process with the exit status at once, where nothing else may be done: only the
// terminal is given back and the last copy of the screen dump written.
[[noreturn]] void end_process_at_once(int status);

}  // namespace host
