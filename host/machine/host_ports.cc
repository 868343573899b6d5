#include "host/machine/host_ports.h"

#include <fcntl.h>

#include <cerrno>

namespace host {

int HostPorts::device() {
    if (!tried_) {
        tried_ = true;
        fd_.reset(sys::open(device_.c_str(), O_RDWR | O_CLOEXEC));
        if (!fd_.valid()) refused_(errno);
    }
    return fd_.get();
}

std::uint8_t HostPorts::in(Port port) {
    unsigned char value = floating_bus;
    int fd = device();
    if (fd < 0 || sys::pread(fd, &value, 1, port) != 1) return floating_bus;
    return value;
}

void HostPorts::out(Port port, std::uint8_t value) {
    int fd = device();
    if (fd >= 0) sys::pwrite(fd, &value, 1, port);  // a port takes what it takes: nothing to tell
}

}  // namespace host
