#include "host/attach_ports.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/machine/host_ports.h"
#include "host/machine/logged_ports.h"
#include "host/machine/simulated_card.h"
#include "host/settings.h"

namespace host {

namespace {
constexpr const char* card_setting = "PW_CARD";

[[noreturn]] void bad_card(const std::string& value) {
    throw SettingError(card_setting, "cannot use '" + value +
                                         "' (sim, sim:N1,N2,..., sim@200, sim@202, none or host)");
}

std::vector<int> parse_counts(const std::string& value, const std::string& list) {
    std::vector<int> counts;
    std::size_t at = 0;
    while (true) {
        std::size_t comma = list.find(',', at);
        std::string item =
            list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (item.empty() || item.size() > 3 ||
            item.find_first_not_of("0123456789") != std::string::npos)
            bad_card(value);
        int n = std::stoi(item);
        if (n < 1 || n > 999) bad_card(value);
        counts.push_back(n);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return counts;
}
}  // namespace

std::unique_ptr<PortBus> parse_card_setting(const std::string& value) {
    if (value == "none") return std::make_unique<NoCard>();
    std::string rest;
    if (value.rfind("sim", 0) != 0) bad_card(value);
    rest = value.substr(3);
    Port trigger = card_trigger_port;
    if (rest.rfind("@200", 0) == 0 || rest.rfind("@202", 0) == 0) {
        trigger = rest[3] == '2' ? card_trigger_port_alt : card_trigger_port;
        rest = rest.substr(4);
    }
    if (rest.empty()) return std::make_unique<SimulatedCard>(trigger);
    if (rest[0] != ':') bad_card(value);
    return std::make_unique<SimulatedCard>(trigger, parse_counts(value, rest.substr(1)));
}

std::unique_ptr<PortBus> make_port_bus_from_settings() {
    std::unique_ptr<PortBus> bus;
    auto card = setting(card_setting);
    if (card && *card == "host") {
        int fd = ::open("/dev/port", O_RDWR | O_CLOEXEC);
        if (fd < 0)
            throw SettingError(card_setting,
                               std::string("cannot open /dev/port: ") + std::strerror(errno));
        bus = std::make_unique<HostPorts>(fd);
    } else {
        bus = parse_card_setting(card.value_or("sim"));
    }
    return bus;
}

std::unique_ptr<PortBus> log_ports_from_settings(std::unique_ptr<PortBus> bus) {
    auto log_path = setting("PW_PORT_LOG");
    if (!log_path) return bus;
    std::FILE* log = std::fopen(log_path->c_str(), "ae");
    if (!log)
        throw SettingError("PW_PORT_LOG",
                           "cannot open '" + *log_path + "': " + std::strerror(errno));
    // Each line reaches the file at once: a signal handler cannot flush a stdio buffer.
    std::setvbuf(log, nullptr, _IOLBF, 0);
    return std::make_unique<LoggedPorts>(std::move(bus), log);
}

}  // namespace host
