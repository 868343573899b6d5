// The real backend of the port bus: the computer's own I/O ports through /dev/port. The device
// is opened at the first access, so that a program that never reaches a port never opens it.
#pragma once

#include <functional>
#include <string>

#include "host/machine/port_bus.h"
#include "host/system_calls.h"

namespace host {

inline constexpr const char* port_device = "/dev/port";

class HostPorts final : public PortBus {
  public:
    // Called with the errno when the device cannot be opened. A process ends there; should it
    // return, that access and every later one find no port (a read gives floating_bus).
    using Refused = std::function<void(int error_number)>;

    HostPorts(std::string device, Refused refused)
        : device_(std::move(device)), refused_(std::move(refused)) {}

    std::uint8_t in(Port port) override;
    void out(Port port, std::uint8_t value) override;

  private:
    // The open device, -1 when it was refused.
    int device();

    std::string device_;
    Refused refused_;
    Descriptor fd_;
    bool tried_ = false;
};

}  // namespace host
