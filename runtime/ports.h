// Byte access to the PC's I/O ports.
#pragma once

#include "runtime/number.h"

namespace pw {

// Writes the low 8 bits of the value to the port.
void port_out(Word port, Integer value);
Integer port_in(Word port);

}  // namespace pw
