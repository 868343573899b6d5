#include "host/machine/logged_ports.h"

#include <utility>

namespace host {

LoggedPorts::LoggedPorts(std::unique_ptr<PortBus> inner, std::FILE* log)
    : inner_(std::move(inner)), log_(log) {}

LoggedPorts::~LoggedPorts() {
    std::fclose(log_);
}

std::uint8_t LoggedPorts::in(Port port) {
    std::uint8_t value = inner_->in(port);
    std::fprintf(log_, "IN %04X %02X\n", port, value);
    return value;
}

void LoggedPorts::out(Port port, std::uint8_t value) {
    inner_->out(port, value);
    std::fprintf(log_, "OUT %04X %02X\n", port, value);
}

void LoggedPorts::flush() {
    std::fflush(log_);
}

}  // namespace host
