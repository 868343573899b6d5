// The 8086 of a process that runs machine code. Apart from the rest of the start-up, so that a
// program that runs none (pwboot) links without the emulator.
#include <memory>

#include "host/host.h"
#include "host/machine/machine8086.h"
#include "host/process.h"

namespace host {

void attach_machine(Host& host) {
    host.cpu = std::make_unique<Machine8086>();
}

}  // namespace host
