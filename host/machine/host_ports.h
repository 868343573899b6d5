// The real backend of the port bus: the computer's own I/O ports through /dev/port.
#pragma once

#include "host/machine/port_bus.h"

namespace host {

class HostPorts final : public PortBus {
  public:
    // `fd`: /dev/port, open for reading and writing; closed with the object.
    explicit HostPorts(int fd) : fd_(fd) {}
    ~HostPorts() override;
    HostPorts(const HostPorts&) = delete;
    HostPorts& operator=(const HostPorts&) = delete;

    std::uint8_t in(Port port) override;
    void out(Port port, std::uint8_t value) override;

  private:
    int fd_;
};

}  // namespace host
