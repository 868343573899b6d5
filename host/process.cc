#include "host/process.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/attach_console.h"
#include "host/attach_dos.h"
#include "host/attach_file_system.h"
#include "host/attach_ports.h"
#include "host/command_line.h"
#include "host/console/screen_dump.h"
#include "host/console/screen_settings.h"
#include "host/console/terminal_restore.h"
#include "host/files/replacement_file.h"
#include "host/settings.h"
#include "host/signals.h"
#include "host/system_calls.h"
#include "host/text_output.h"

namespace host {

namespace {
std::string g_program_name = "program";
// The status of a setting that cannot be used, as the start-up layer's failures end.
constexpr int refused_setting_status = 255;
constexpr std::size_t standard_output_buffer_size = 4096;

class ProcessStandardOutput final : public StandardOutput {
  public:
    ~ProcessStandardOutput() override { flush(); }
    void write(std::string_view bytes) override {
        if (buffer_.size() + bytes.size() > standard_output_buffer_size) flush();
        buffer_ += bytes;
    }
    void flush() override {
        write_all(STDOUT_FILENO, buffer_.data(), buffer_.size());
        buffer_.clear();
    }

  private:
    std::string buffer_;
};

std::unique_ptr<Host> attach_everything(int argc, char** argv, const Settings& settings) {
    install_signal_handlers();  // before the console changes the terminal
    auto host = std::make_unique<Host>();
    host->command_tail = command_tail_from_arguments(argc, argv);
    attach_dos_version(*host, settings);
    host->stdin_redirected = !::isatty(STDIN_FILENO);
    // A terminal that cannot place a cursor gets the printed text as a redirection does.
    host->stdout_redirected = !::isatty(STDOUT_FILENO) || !terminal_places_cursor(settings);
    host->standard_output = text_output_from_settings(std::make_unique<ProcessStandardOutput>(),
                                                      host->stdout_redirected, settings);
    attach_ports(*host, settings, refuse_setting);
    attach_file_system(*host, settings);
    // A file still being written when the run ends without closing it (a signal, a refusal,
    // an end with a channel open) must not stay behind half made.
    set_cleanup_at_signal_end(remove_unfinished_files);
    host->at_exit.emplace_back(remove_unfinished_files);
    host->at_refusal.emplace_back(remove_unfinished_files);
    ScreenSettings screen = screen_settings(settings);
    // Every setting is accepted now; what creates files or changes the terminal comes last.
    attach_port_log(*host, settings, refuse_setting);
    attach_console(*host, screen, refuse_setting);  // last: it may take over the terminal
    return host;
}

// Prints what the host layer's own option asks for, and ends the process.
[[noreturn]] void answer_host_option(HostOption option, const ProgramDescription& program) {
    std::string text = option == HostOption::help ? usage_text(program) : version_text(program);
    write_all(STDOUT_FILENO, text.data(), text.size());
    std::_Exit(0);
}
}  // namespace

std::unique_ptr<Host> start_process(int argc, char** argv, const ProgramDescription& program) {
    if (HostOption option = host_option(argc, argv); option != HostOption::none)
        answer_host_option(option, program);
    if (argc > 0) {
        std::string_view name = argv[0];
        g_program_name = name.substr(name.find_last_of('/') + 1);
    }
    try {
        return attach_everything(argc, argv, Settings::environment());
    } catch (const SettingError& refused) {
        refuse_setting(refused);
    }
}

void exit_process(int status) {
    if (Host* host = current_or_null()) host->run_exit_actions();
    std::fflush(nullptr);
    std::_Exit(status);
}

void refuse_setting(const SettingError& refused) {
    restore_terminal();
    if (Host* host = current_or_null()) {
        auto& undo = host->at_refusal;
        for (auto action = undo.rbegin(); action != undo.rend(); ++action) (*action)();
    }
    std::string line = refusal_line(g_program_name, refused);
    write_all(STDERR_FILENO, line.data(), line.size());
    std::_Exit(refused_setting_status);
}

}  // namespace host
