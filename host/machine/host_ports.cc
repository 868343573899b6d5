/*
 * Reaches the ports through a device file in which the port number is the file offset. Both
 * accesses get their descriptor from device(), which tries to open and check the file once and
 * keeps the result, good or bad.
 */
#include "host/machine/host_ports.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>

namespace host {

bool is_port_device(const struct stat& file) {
    return S_ISCHR(file.st_mode) && major(file.st_rdev) == port_device_major &&
           minor(file.st_rdev) == port_device_minor;
}

std::string HostPorts::open_device() {
    // Without following a link, and without waiting on whatever else may stand there.
    fd_.reset(sys::open(device_.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd_.valid()) {
        if (errno == ELOOP) return "it is a symbolic link";
        if (errno == EACCES || errno == EPERM)
            return std::string(std::strerror(errno)) + " (they need root or CAP_SYS_RAWIO)";
        return std::strerror(errno);
    }
    struct stat file {};
    // Asks about the open descriptor, not the path, so the file checked is the one used even if
    // the path changes meanwhile.
    if (sys::fstat(fd_.get(), &file) != 0) {
        // Taken before reset(), since closing a descriptor may change errno.
        std::string reason = std::strerror(errno);
        fd_.reset();
        return reason;
    }
    if (is_port_device(file)) return "";
    fd_.reset();
    return "it is not the port device (character device 1, 4)";
}

int HostPorts::device() {
    if (!tried_) {
        // Set before the attempt, so a refusal is reported only once even if refused_ returns.
        tried_ = true;
        std::string refusal = open_device();
        if (!refusal.empty()) refused_(refusal);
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
