#include "host/machine/host_ports.h"

#include <unistd.h>

namespace host {

HostPorts::~HostPorts() {
    ::close(fd_);
}

std::uint8_t HostPorts::in(Port port) {
    unsigned char value = floating_bus;
    if (::pread(fd_, &value, 1, port) != 1) return floating_bus;
    return value;
}

void HostPorts::out(Port port, std::uint8_t value) {
    [[maybe_unused]] auto written = ::pwrite(fd_, &value, 1, port);
}

}  // namespace host
