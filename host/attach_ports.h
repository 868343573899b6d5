// Attaching the I/O ports to the host: what answers at them (PW_CARD), and whether every
// access is logged (PW_PORT_LOG).
#pragma once

#include <memory>
#include <string>

#include "host/machine/port_bus.h"
#include "host/settings.h"

namespace host {

struct Host;

// Gives the host the bus that PW_CARD describes: unset or `host`, the real ports, as under
// DOS. Throws SettingError. The real ports open /dev/port only at the first access; a device
// that cannot be used then is refused through `refuse`.
void attach_ports(Host& host, const Settings& settings, const SettingRefusal& refuse);
// Logs the accesses to the host's bus when PW_PORT_LOG asks for it; creates the log file, so
// it comes after every other setting was accepted. Throws SettingError; a log that stops
// taking whole lines later is refused through `refuse`.
void attach_port_log(Host& host, const Settings& settings, const SettingRefusal& refuse);

// Parses a PW_CARD value of the simulated card or of none; throws SettingError.
std::unique_ptr<PortBus> parse_card_setting(const std::string& value);

}  // namespace host
