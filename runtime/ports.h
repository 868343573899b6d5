// Byte writes to the PC's I/O ports: the setting byte that programs the card (the timing
// probe's accesses are its 8086 code's own).
#pragma once

#include "runtime/number.h"

namespace pw {

// Writes the low 8 bits of the value to the port.
void port_out(Word port, Integer value);

}  // namespace pw
