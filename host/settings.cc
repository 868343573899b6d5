#include "host/settings.h"

#include <cstdlib>

namespace host {

SettingError unusable_setting(const std::string& name, const std::string& value,
                              const std::string& what) {
    return SettingError(name, "cannot use '" + value + "' (" + what + ")");
}

std::optional<std::string> Settings::value(const std::string& name) const {
    auto found = lookup_(name);
    if (found && found->empty()) return std::nullopt;
    return found;
}

Settings Settings::environment() {
    return Settings([](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    });
}

}  // namespace host
