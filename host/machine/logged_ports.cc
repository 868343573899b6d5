#include "host/machine/logged_ports.h"

#include <cstdio>

namespace host {

void LoggedPorts::append(const char* direction, Port port, std::uint8_t value) {
    char line[sizeof "OUT 0200 01\n"];
    int length = std::snprintf(line, sizeof line, "%s %04X %02X\n", direction, port, value);
    if (length > 0) write_all(log_.get(), line, static_cast<std::size_t>(length));
}

std::uint8_t LoggedPorts::in(Port port) {
    std::uint8_t value = inner_->in(port);
    append("IN", port, value);
    return value;
}

void LoggedPorts::out(Port port, std::uint8_t value) {
    inner_->out(port, value);
    append("OUT", port, value);
}

}  // namespace host
