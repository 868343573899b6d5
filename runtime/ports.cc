/*
 * Hands each byte to the port bus of whichever host is current.
 */
#include "runtime/ports.h"

#include "host/host.h"
#include "host/machine/port_bus.h"

namespace pw {

void port_out(Word port, Integer value) {
    host::current().ports->out(port, static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace pw
