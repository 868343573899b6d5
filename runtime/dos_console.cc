/*
 * Sends bytes to the host's standard output, dropping them when there is none.
 */
#include "runtime/dos_console.h"

#include "host/host.h"

namespace pw {

void dos_write(std::string_view bytes) {
    auto& host = host::current();
    if (host.standard_output) host.standard_output->write(bytes);
}

void dos_wait_for_key() {}

}  // namespace pw
