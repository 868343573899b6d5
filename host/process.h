// Process start and exit, for a program's main: the one place that builds the Host of a real
// process from its arguments and the host settings, wiring in the backends that the settings
// choose, and that ends the process, regularly or for a setting that cannot be used.
#pragma once

#include <memory>

#include "host/host.h"
#include "host/usage.h"

namespace host {

class SettingError;

// Builds the host of a real process from its arguments and the host settings. A setting that
// cannot be used ends the process there (refuse_setting); throws std::bad_alloc when memory
// runs out. The host layer's own options end it first, with status 0, after printing the
// program's usage or version: nothing else is read, opened or changed.
std::unique_ptr<Host> start_process(int argc, char** argv, const ProgramDescription& program);

// Gives the host its 8086, for a program that runs machine code. Apart from start_process, so
// that a program that runs none (pwboot) links without the emulator.
void attach_machine(Host& host);

// Ends the process with the exit status after the exit actions of the current host.
[[noreturn]] void exit_process(int status);

// Ends the process for a setting that cannot be used, at start or found only later
// (PW_CARD=host's device, opened at the first port access): one line on standard error naming
// the setting, exit status 255, and nothing left of the run. The terminal is given back, what
// the start made is taken away, and no screen dump or output is written.
[[noreturn]] void refuse_setting(const SettingError& refused);

}  // namespace host
