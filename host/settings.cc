#include "host/settings.h"

#include <cstdlib>

namespace host {

SettingError unusable_setting(const std::string& name, const std::string& value,
                              const std::string& what) {
    return SettingError(name, "cannot use '" + value + "' (" + what + ")");
}

Settings Settings::environment() {
    return Settings([](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    });
}

}  // namespace host
