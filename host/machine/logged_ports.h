// A port bus that passes every access on to another and appends it to a log, as
// "OUT 0200 01" or "IN 0201 FE": what PW_PORT_LOG asks for. Each line reaches the file at
// once, so that a run ended by a signal leaves every access it made in the log. A line that
// the log does not take whole (a full disk, a file-size limit) is taken out again and ends the
// run through `on_failure`: the log never holds a cut line, nor misses one silently.
#pragma once

#include <functional>
#include <memory>

#include "host/machine/port_bus.h"
#include "host/system_calls.h"

namespace host {

class LoggedPorts final : public PortBus {
  public:
    // `log`: the log, open for appending. `on_failure` gets the errno of a failed line and
    // does not return.
    LoggedPorts(std::unique_ptr<PortBus> inner, Descriptor log,
                std::function<void(int error_number)> on_failure)
        : inner_(std::move(inner)), log_(std::move(log)), on_failure_(std::move(on_failure)) {}

    std::uint8_t in(Port port) override;
    void out(Port port, std::uint8_t value) override;

  private:
    void append(const char* direction, Port port, std::uint8_t value);

    std::unique_ptr<PortBus> inner_;
    Descriptor log_;
    std::function<void(int)> on_failure_;
};

}  // namespace host
