#include "host/host.h"

#include <unistd.h>

#include <cstdlib>

#include "host/console/display.h"
#include "host/console/keyboard.h"
#include "host/files/file_system.h"
#include "host/machine/machine8086.h"
#include "host/machine/port_bus.h"
#include "host/system_calls.h"

namespace host {

namespace {
Host* g_current = nullptr;

// A service called with no host installed is a fault of the program or of its test, never a
// condition of the run. It stops the process where it happened: an exception could be taken
// by the program frame's catch-alls and come out as a run-time error report.
[[noreturn]] void no_host_installed() {
    static constexpr char message[] =
        "host::current(): no host is installed (host::set_current was not called)\n";
    write_all(STDERR_FILENO, message, sizeof message - 1);
    std::abort();
}
}  // namespace

Host::Host() = default;
Host::~Host() = default;

void Host::run_exit_actions() {
    while (!at_exit.empty()) {
        auto action = std::move(at_exit.back());
        at_exit.pop_back();
        action();
    }
    if (standard_output) standard_output->flush();
}

Host& current() {
    if (!g_current) no_host_installed();
    return *g_current;
}
Host* current_or_null() {
    return g_current;
}
void set_current(Host* host) {
    g_current = host;
}

}  // namespace host
