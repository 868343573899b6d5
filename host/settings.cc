#include "host/settings.h"

#include <cstdlib>

namespace host {

std::optional<std::string> setting(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace host
