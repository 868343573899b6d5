// A port bus that passes every access on to another and appends it to a log, as
// "OUT 0200 01" or "IN 0201 FE": what PW_PORT_LOG asks for.
#pragma once

#include <cstdio>
#include <memory>

#include "host/machine/port_bus.h"

namespace host {

class LoggedPorts final : public PortBus {
  public:
    // Takes over the log and closes it with the object.
    LoggedPorts(std::unique_ptr<PortBus> inner, std::FILE* log);
    ~LoggedPorts() override;
    LoggedPorts(const LoggedPorts&) = delete;
    LoggedPorts& operator=(const LoggedPorts&) = delete;

    std::uint8_t in(Port port) override;
    void out(Port port, std::uint8_t value) override;
    void flush();

  private:
    std::unique_ptr<PortBus> inner_;
    std::FILE* log_;
};

}  // namespace host
