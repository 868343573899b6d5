// No test reaches the machine's own I/O ports: a pwtune started by the test support with the
// real ports (PW_CARD unset, empty or `host`) while /dev/port is the machine's port device is
// stopped before it starts. A test names the card it wants (PW_CARD=sim); the tests of the real
// ports stand a file of their own at /dev/port.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "host/machine/host_ports.h"
#include "host/system_calls.h"

namespace pw::testing {

inline constexpr int real_ports_refused_status = 125;

// Whether the program, started with these settings, would reach the machine's real ports:
// asked before the fork, so that the child takes no memory.
inline bool would_reach_the_real_ports(const std::string& program,
                                       const std::map<std::string, std::string>& settings) {
    std::string name = program.substr(program.find_last_of('/') + 1);
    auto card = settings.find("PW_CARD");
    bool real = card == settings.end() || card->second.empty() || card->second == "host";
    struct stat device {};
    return name == "pwtune" && real && ::stat(host::port_device, &device) == 0 &&
           host::is_port_device(device);
}

// In a started child just before the program runs: ends it when it would reach the real ports.
inline void keep_off_the_real_ports(bool would_reach) {
    if (!would_reach) return;
    static constexpr char message[] =
        "test support: this pwtune would reach the machine's real ports; name the card "
        "(PW_CARD=sim)\n";
    host::write_all(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(real_ports_refused_status);
}

}  // namespace pw::testing
