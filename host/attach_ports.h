// Attaching the I/O ports to the host: what answers at them (PW_CARD), and whether every
// access is logged (PW_PORT_LOG).
#pragma once

#include <memory>
#include <string>

#include "host/machine/port_bus.h"

namespace host {

// The bus that PW_CARD describes. Throws SettingError.
std::unique_ptr<PortBus> make_port_bus_from_settings();
// The bus with its accesses logged when PW_PORT_LOG asks for it; creates the log file, so it
// comes after every other setting was accepted. Throws SettingError.
std::unique_ptr<PortBus> log_ports_from_settings(std::unique_ptr<PortBus> bus);

// Parses a PW_CARD value other than "host"; throws SettingError.
std::unique_ptr<PortBus> parse_card_setting(const std::string& value);

}  // namespace host
