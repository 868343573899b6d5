/*
 * Performs each access on the inner bus first and then writes its line, so a read can log the
 * value it got. A line written short is cut off again before the failure is reported.
 */
#include "host/machine/logged_ports.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "host/hex_digits.h"

namespace host {

void LoggedPorts::append(const char* direction, Port port, std::uint8_t value) {
    const std::string line = std::string(direction) + " " + hex_digits(port, word_digits) + " " +
                             hex_digits(value, byte_digits) + "\n";
    const std::size_t size = line.size();
    // Cleared so that a short write that sets no error is not blamed on an older one; it counts as
    // ENOSPC.
    errno = 0;
    std::size_t written = write_all(log_.get(), line.data(), size);
    if (written == size) return;
    int problem = errno != 0 ? errno : ENOSPC;
    // If 5 bytes got in and the log now ends at 105, it is cut back to 100.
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
