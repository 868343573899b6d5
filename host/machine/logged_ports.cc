#include "host/machine/logged_ports.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace host {

void LoggedPorts::append(const char* direction, Port port, std::uint8_t value) {
    char line[sizeof "OUT 0200 01\n"];
    int length = std::snprintf(line, sizeof line, "%s %04X %02X\n", direction, port, value);
    if (length <= 0) return;
    auto size = static_cast<std::size_t>(length);
    errno = 0;
    std::size_t written = write_all(log_.get(), line, size);
    if (written == size) return;
    int problem = errno != 0 ? errno : ENOSPC;
    off_t end = sys::lseek(log_.get(), 0, SEEK_END);
    if (written > 0 && end >= static_cast<off_t>(written))
        sys::ftruncate(log_.get(), end - static_cast<off_t>(written));
    on_failure_(problem);
}

std::uint8_t LoggedPorts::in(Port port) {
    std::uint8_t value = inner_->in(port);
    append("IN", port, value);
    return value;
}

void LoggedPorts::out(Port port, std::uint8_t value) {
    inner_->out(port, value);
    append("OUT", port, value);
}

}  // namespace host
