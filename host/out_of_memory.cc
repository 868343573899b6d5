/*
 * Writes to the standard output descriptor and ends the process without normal cleanup.
 */
#include "host/out_of_memory.h"

#include <unistd.h>

#include <cstdlib>

#include "host/console/screen_dump.h"
#include "host/console/terminal_restore.h"
#include "host/system_calls.h"

namespace host {

void write_to_standard_output(std::string_view bytes) {
    write_all(STDOUT_FILENO, bytes.data(), bytes.size());
}

void end_process_at_once(int status) {
    restore_terminal();
    write_dump_copy();
    // Runs no atexit handlers or static destructors, so both calls above must precede it.
    std::_Exit(status);
}

}  // namespace host
