#include "host/host.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/command_line.h"
#include "host/display.h"
#include "host/file_system.h"
#include "host/machine8086.h"
#include "host/port_bus.h"
#include "host/screen_settings.h"
#include "host/settings.h"
#include "host/signals.h"
#include "host/text_output.h"
#include "host/write_all.h"

namespace host {

namespace {
Host* g_current = nullptr;

class ProcessStandardOutput final : public StandardOutput {
  public:
    ~ProcessStandardOutput() override { flush(); }
    void write(std::string_view bytes) override {
        if (buffer_.size() + bytes.size() > 4096) flush();
        buffer_ += bytes;
    }
    void flush() override {
        write_all(STDOUT_FILENO, buffer_.data(), buffer_.size());
        buffer_.clear();
    }

  private:
    std::string buffer_;
};

DosVersion dos_version_from_settings() {
    auto value = setting("PW_DOS_VERSION");
    if (!value) return DosVersion{};
    const std::string& v = *value;
    auto dot = v.find('.');
    bool ok = dot != std::string::npos && dot >= 1 && dot <= 2 && v.size() == dot + 3 &&
              v.find_first_not_of("0123456789.") == std::string::npos &&
              v.find('.', dot + 1) == std::string::npos;
    if (!ok) throw SettingError("PW_DOS_VERSION", "cannot use '" + v + "' (M.NN, e.g. 5.00)");
    return DosVersion{std::stoi(v.substr(0, dot)), std::stoi(v.substr(dot + 1))};
}
}  // namespace

Host::Host() = default;
Host::~Host() = default;

void Host::run_exit_actions() {
    while (!at_exit.empty()) {
        auto action = std::move(at_exit.back());
        at_exit.pop_back();
        action();
    }
    if (standard_output) standard_output->flush();
}

Host& current() {
    return *g_current;
}
Host* current_or_null() {
    return g_current;
}
void set_current(Host* host) {
    g_current = host;
}

std::unique_ptr<Host> start_process(int argc, char** argv) {
    install_signal_handlers();  // before the console changes the terminal
    auto host = std::make_unique<Host>();
    host->command_tail = command_tail_from_arguments(argc, argv);
    host->dos_version = dos_version_from_settings();
    host->stdin_redirected = !::isatty(STDIN_FILENO);
    host->stdout_redirected = !::isatty(STDOUT_FILENO);
    host->standard_output = text_output_from_settings(std::make_unique<ProcessStandardOutput>(),
                                                      host->stdout_redirected);
    host->ports = make_port_bus_from_settings();
    attach_file_system(*host);
    ScreenSettings screen = screen_settings();
    // Every setting is accepted now; what creates files or changes the terminal comes last.
    host->ports = log_ports_from_settings(std::move(host->ports));
    attach_console(*host, screen);  // last: it may take over the terminal
    return host;
}

void exit_process(int status) {
    if (g_current) g_current->run_exit_actions();
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace host
