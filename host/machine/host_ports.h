// The real backend of the port bus: the computer's own I/O ports through /dev/port. The device
// is opened at the first access, so that a program that never reaches a port never opens it,
// and used only when it is the port device of the kernel's memory driver: a link, a file or any
// other device at that path is refused.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "host/machine/port_bus.h"
#include "host/system_calls.h"

namespace host {

inline constexpr const char* port_device = "/dev/port";
// The port device is character device 1, 4: minor 4 of the memory driver (mem, kmem, null,
// port, ...).
inline constexpr unsigned port_device_major = 1;
inline constexpr unsigned port_device_minor = 4;

// Whether the file is the port device.
bool is_port_device(const struct stat& file);

class HostPorts final : public PortBus {
  public:
    // Called with the reason when the device cannot be used ("Permission denied", say). A
    // process ends there; should it return, that access and every later one find no port (a
    // read gives floating_bus).
    using Refused = std::function<void(const std::string& reason)>;

    HostPorts(std::string device, Refused refused)
        : device_(std::move(device)), refused_(std::move(refused)) {}

    std::uint8_t in(Port port) override;
    void out(Port port, std::uint8_t value) override;

  private:
    // The open device, -1 when it was refused.
    int device();
    // Opens the device; empty when it is the port device, else why it cannot be used.
    std::string open_device();

    std::string device_;
    Refused refused_;
    Descriptor fd_;
    bool tried_ = false;
};

}  // namespace host
