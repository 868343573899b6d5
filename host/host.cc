#include "host/host.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/attach_console.h"
#include "host/attach_file_system.h"
#include "host/attach_ports.h"
#include "host/command_line.h"
#include "host/console/keyboard.h"
#include "host/console/screen_settings.h"
#include "host/console/terminal_restore.h"
#include "host/console/virtual_display.h"
#include "host/files/file_system.h"
#include "host/machine/machine8086.h"
#include "host/machine/port_bus.h"
#include "host/settings.h"
#include "host/signals.h"
#include "host/system_calls.h"
#include "host/text_output.h"

namespace host {

namespace {
Host* g_current = nullptr;
std::string g_program_name = "program";
// The status of a setting that cannot be used, as the start-up layer's failures end.
constexpr int refused_setting_status = 255;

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

// A service called with no host installed is a fault of the program or of its test, never a
// condition of the run. It stops the process where it happened: an exception could be taken
// by the program frame's catch-alls and come out as a run-time error report.
[[noreturn]] void no_host_installed() {
    static constexpr char message[] =
        "host::current(): no host is installed (host::set_current was not called)\n";
    write_all(STDERR_FILENO, message, sizeof message - 1);
    std::abort();
}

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
    if (!g_current) no_host_installed();
    return *g_current;
}
Host* current_or_null() {
    return g_current;
}
void set_current(Host* host) {
    g_current = host;
}

void attach_default_display(Host& host) {
    host.display = std::make_unique<VirtualDisplay>(default_screen_width, default_screen_height,
                                                    CellPosition{});
}

std::unique_ptr<Host> start_process(int argc, char** argv) {
    if (argc > 0) {
        std::string_view name = argv[0];
        g_program_name = name.substr(name.find_last_of('/') + 1);
    }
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
    attach_port_log(*host);
    attach_console(*host, screen);  // last: it may take over the terminal
    return host;
}

void write_to_standard_output(std::string_view bytes) {
    write_all(STDOUT_FILENO, bytes.data(), bytes.size());
}

void exit_process(int status) {
    if (g_current) g_current->run_exit_actions();
    std::fflush(nullptr);
    std::_Exit(status);
}

void refuse_setting(const SettingError& refused) {
    restore_terminal();
    if (g_current) {
        auto& undo = g_current->at_refusal;
        for (auto action = undo.rbegin(); action != undo.rend(); ++action) (*action)();
    }
    std::string line = g_program_name + ": host setting " + refused.what() + "\n";
    write_all(STDERR_FILENO, line.data(), line.size());
    std::_Exit(refused_setting_status);
}

}  // namespace host
