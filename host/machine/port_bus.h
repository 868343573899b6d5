// PortBus is the interface through which the runtime and the 8086 reach the PC's I/O ports,
// byte by byte; it is abstract so that tests can replace it with a SimulatedCard or NoCard,
// and the real one is HostPorts, the computer's own ports.
#pragma once

#include <cstdint>

namespace host {

using Port = std::uint16_t;

inline constexpr Port card_trigger_port = 0x200;  // also 202h, the card's other address
inline constexpr Port card_trigger_port_alt = 0x202;
inline constexpr Port card_status_port = 0x201;
inline constexpr std::uint8_t floating_bus = 0xFF;  // what a port nobody answers reads

class PortBus {
  public:
    virtual ~PortBus() = default;
    virtual std::uint8_t in(Port port) = 0;
    virtual void out(Port port, std::uint8_t value) = 0;
};

}  // namespace host
