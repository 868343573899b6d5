/*
 * Turns two settings into the bus that the host's port accesses go through. attach_ports puts a
 * bus into host.ports; attach_port_log then moves that bus into a logging one that takes its
 * place, so it has to run second. An unusable value throws during set-up, while a failure that
 * shows only at a later access reaches the `refuse` callback.
 */
#include "host/attach_ports.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/character_types.h"
#include "host/host.h"
#include "host/machine/host_ports.h"
#include "host/machine/logged_ports.h"
#include "host/machine/simulated_card.h"
#include "host/setting_file.h"
#include "host/system_calls.h"

namespace host {

namespace {
constexpr const char* card_setting = "PW_CARD";
constexpr const char* port_log_setting = "PW_PORT_LOG";
constexpr const char* real_ports = "host";  // as when PW_CARD is unset, as under DOS

[[noreturn]] void bad_card(const std::string& value) {
    throw unusable_setting(card_setting, value,
                           "sim, sim:N1,N2,..., sim@200, sim@202, none or host");
}

// Splits at the commas, so `5,10` gives 5 and 10. An empty list, a doubled comma or one at the end
// leaves an empty item and is refused. `value` serves only the error text.
std::vector<int> parse_counts(const std::string& value, const std::string& list) {
    std::vector<int> counts;
    std::size_t at = 0;
    while (true) {
        std::size_t comma = list.find(',', at);
        std::string item =
            list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        // At most three characters, all digits, so std::stoi can neither throw nor overflow; `000`
        // passes here and fails the range check.
        if (item.empty() || item.size() > 3 || !is_all_ascii_digits(item)) bad_card(value);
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
    // For `sim@202:5,10` the rest is `@202:5,10`: index 3 holds `2`, which picks the alternative
    // port, and dropping four characters leaves `:5,10`.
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
    // The callback keeps its own copy of `refuse`, since it may run long after this call has
    // returned.
    host.ports = std::make_unique<HostPorts>(port_device, [refuse](const std::string& reason) {
        refuse(SettingError(card_setting, std::string("cannot use ") + port_device +
                                              " for the real ports: " + reason +
                                              "; PW_CARD=sim gives the simulated card"));
    });
}

void attach_port_log(Host& host, const Settings& settings, const SettingRefusal& refuse) {
    auto log_path = settings.value(port_log_setting);
    if (!log_path) return;
    const std::string path = *log_path;
    SettingFile place = find_setting_file(port_log_setting, path);
    // Whether this run made the log: a setting refused later takes it away again.
    Descriptor log(sys::openat(
        place.directory.get(), place.name.c_str(),
        O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
        setting_file_mode));
    // O_EXCL lets the open succeed only for a new file, so success means this run made it. EEXIST
    // alone leads on to appending to the file already there.
    bool made = log.valid();
    if (!made && errno != EEXIST)
        throw SettingError(port_log_setting,
                           "cannot write '" + path + "': " + std::strerror(errno));
    if (!made) log = open_existing_setting_file(port_log_setting, path, place, O_WRONLY | O_APPEND);
    if (!log.valid())  // gone since the open found it
        throw SettingError(port_log_setting,
                           "cannot write '" + path + "': " + std::strerror(ENOENT));
    struct stat made_file {};
    // Device and inode number identify the file made here; the clean-up removes the name only
    // while it still leads to that file, so a replacement stays.
    if (made && sys::fstat(log.get(), &made_file) == 0) {
        auto directory = std::make_shared<Descriptor>(std::move(place.directory));
        host.at_refusal.push_back([directory, name = place.name, made_file] {
            struct stat now {};
            if (sys::fstatat(directory->get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                now.st_dev == made_file.st_dev && now.st_ino == made_file.st_ino)
                sys::unlinkat(directory->get(), name.c_str(), 0);
        });
    }
    host.ports = std::make_unique<LoggedPorts>(
        std::move(host.ports), std::move(log), [path, refuse](int error_number) {
            refuse(SettingError(port_log_setting,
                                "cannot write '" + path + "': " + std::strerror(error_number)));
        });
}

}  // namespace host
