// The 8086 that a process gets at the first service that needs one. Apart from the rest of the
// start-up, so that a program that runs no machine code (pwboot) links without the emulator.
#include <memory>

#include "host/host.h"
#include "host/machine/machine8086.h"

namespace host {

void attach_default_machine(Host& host) {
    host.cpu = std::make_unique<Machine8086>();
}

}  // namespace host
