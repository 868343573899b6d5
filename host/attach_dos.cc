/*
 * Parses the DOS version setting into the host's pair of numbers, throwing on a malformed value
 * before the host is changed.
 */
#include "host/attach_dos.h"

#include "host/character_types.h"
#include "host/host.h"
#include "host/settings.h"

namespace host {

namespace {
constexpr const char* dos_version_setting = "PW_DOS_VERSION";
}  // namespace

void attach_dos_version(Host& host, const Settings& settings) {
    auto value = settings.value(dos_version_setting);
    if (!value) {
        host.dos_version = DosVersion{};
        return;
    }
    const std::string& v = *value;
    auto dot = v.find('.');
    // The size test leaves exactly two characters after the dot: "5.00" has its dot at 1 and size
    // 4, while "5.0" fails. Such short parts cannot overflow stoi.
    bool ok = dot != std::string::npos && dot >= 1 && dot <= 2 && v.size() == dot + 3 &&
              is_all_ascii_digits(std::string_view(v).substr(0, dot)) &&
              is_all_ascii_digits(std::string_view(v).substr(dot + 1));
    if (!ok) throw unusable_setting(dos_version_setting, v, "M.NN, e.g. 5.00");
    host.dos_version = DosVersion{std::stoi(v.substr(0, dot)), std::stoi(v.substr(dot + 1))};
}

}  // namespace host
