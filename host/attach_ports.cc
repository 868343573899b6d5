#include "host/attach_ports.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/host.h"
#include "host/machine/host_ports.h"
#include "host/machine/logged_ports.h"
#include "host/machine/simulated_card.h"
#include "host/system_calls.h"

namespace host {

namespace {
constexpr const char* card_setting = "PW_CARD";
constexpr const char* port_log_setting = "PW_PORT_LOG";
constexpr const char* real_ports = "host";  // as when PW_CARD is unset, as under DOS
constexpr mode_t port_log_mode = 0666;      // as the umask lets it

[[noreturn]] void bad_card(const std::string& value) {
    throw unusable_setting(card_setting, value,
                           "sim, sim:N1,N2,..., sim@200, sim@202, none or host");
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

void attach_ports(Host& host, const Settings& settings, const SettingRefusal& refuse) {
    auto card = settings.value(card_setting);
    if (card && *card != real_ports) {
        host.ports = parse_card_setting(*card);
        return;
    }
    host.ports = std::make_unique<HostPorts>(port_device, [refuse](const std::string& reason) {
        refuse(SettingError(card_setting, std::string("cannot use ") + port_device +
                                              " for the real ports: " + reason +
                                              "; PW_CARD=sim gives the simulated card"));
    });
}

void attach_port_log(Host& host, const Settings& settings) {
    auto log_path = settings.value(port_log_setting);
    if (!log_path) return;
    const char* path = log_path->c_str();
    // Whether this run made the log: a setting refused later takes it away again.
    bool made = true;
    int fd = sys::open(path, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, port_log_mode);
    if (fd < 0 && errno == EEXIST) {
        made = false;
        fd = sys::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
    }
    if (fd < 0)
        throw SettingError(port_log_setting,
                           "cannot open '" + *log_path + "': " + std::strerror(errno));
    struct stat made_file {};
    if (made && sys::fstat(fd, &made_file) == 0) {
        host.at_refusal.push_back([path = *log_path, made_file] {
            struct stat now {};
            if (::stat(path.c_str(), &now) == 0 && now.st_dev == made_file.st_dev &&
                now.st_ino == made_file.st_ino)
                ::unlink(path.c_str());
        });
    }
    host.ports = std::make_unique<LoggedPorts>(std::move(host.ports), Descriptor(fd));
}

}  // namespace host
