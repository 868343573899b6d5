// Reading the card's status port the way the timing probe does.
#pragma once

#include "host/machine/port_bus.h"

namespace pw::testing {

// Reads port 201h until bit 0 is clear; gives the count (the limit when it never clears).
inline int reads_until_clear(host::PortBus& bus, int limit = 999) {
    for (int n = 1; n <= limit; ++n)
        if ((bus.in(host::card_status_port)&1) == 0) return n;
    return limit;
}

}  // namespace pw::testing
