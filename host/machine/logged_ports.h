// A port bus that passes every access on to another and appends it to a log, as
// "OUT 0200 01" or "IN 0201 FE": what PW_PORT_LOG asks for. Each line reaches the file at
// once, so that a run ended by a signal leaves every access it made in the log.
#pragma once

#include <memory>

#include "host/machine/port_bus.h"
#include "host/system_calls.h"

namespace host {

class LoggedPorts final : public PortBus {
  public:
    // `log`: the log, open for appending.
    LoggedPorts(std::unique_ptr<PortBus> inner, Descriptor log)
        : inner_(std::move(inner)), log_(std::move(log)) {}

    std::uint8_t in(Port port) override;
    void out(Port port, std::uint8_t value) override;

  private:
    void append(const char* direction, Port port, std::uint8_t value);

    std::unique_ptr<PortBus> inner_;
    Descriptor log_;
};

}  // namespace host
