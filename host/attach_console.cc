#include "host/attach_console.h"

#include <unistd.h>

#include <cstring>

#include "host/console/cursor_question.h"
#include "host/console/screen_dump.h"
#include "host/console/screen_settings.h"
#include "host/console/stream_keyboard.h"
#include "host/console/terminal_display.h"
#include "host/console/terminal_keyboard.h"
#include "host/console/terminal_restore.h"
#include "host/console/virtual_display.h"
#include "host/host.h"
#include "host/settings.h"

namespace host {

namespace {
constexpr const char* terminal_type = "TERM";
constexpr const char* dumb_terminal = "dumb";

void attach_devices(Host& host, const ScreenSettings& settings, const SettingRefusal& refuse) {
    TerminalStart start;
    if (settings.headless) {
        host.stdout_redirected = false;  // standard output counts as the console
        host.display =
            std::make_unique<VirtualDisplay>(settings.width, settings.height, settings.cursor);
    } else if (!host.stdout_redirected) {
        start = query_terminal();
        host.display =
            std::make_unique<TerminalDisplay>(STDOUT_FILENO, start, settings.utf8_locale);
    } else {
        host.display =
            std::make_unique<VirtualDisplay>(settings.width, settings.height, settings.cursor);
    }
    if (host.stdin_redirected)
        host.keyboard = std::make_unique<StreamKeyboard>(STDIN_FILENO);
    else
        host.keyboard =
            std::make_unique<TerminalKeyboard>(STDIN_FILENO, start.typed_ahead, start.late_answer);

    if (settings.dump_path) {
        host.display = keep_dump_for_signals(std::move(host.display), *settings.dump_path);
        // The last exit action: a dump that cannot be written (a full disk, a file-size limit)
        // ends the run as a setting that cannot be used, after everything else is done.
        host.at_exit.push_back([&host, path = *settings.dump_path, refuse] {
            if (!host.display) return;
            if (int problem = write_final_dump(*host.display)) {
                if (host.standard_output) host.standard_output->flush();
                refuse(SettingError(screen_dump_setting,
                                    "cannot write '" + path + "': " + std::strerror(problem)));
            }
        });
    }
    host.at_exit.push_back([&host, late_answer = start.late_answer] {
        if (host.display) host.display->flush();
        // An answer still on its way must not reach the shell as typed text.
        if (late_answer) late_answer->drain();
        restore_terminal();
    });
}
}  // namespace

bool terminal_places_cursor(const Settings& settings) {
    auto type = settings.value(terminal_type);
    return type && *type != dumb_terminal;
}

void attach_console(Host& host, const Settings& settings, const SettingRefusal& refuse) {
    attach_console(host, screen_settings(settings),
                   refuse);  // all accepted before anything changes
}

void attach_console(Host& host, const ScreenSettings& settings, const SettingRefusal& refuse) {
    try {
        attach_devices(host, settings, refuse);
    } catch (...) {
        // A display that could not be made (no memory for one as large as the terminal): the
        // question for the cursor may have left the terminal without echo.
        restore_terminal();
        throw;
    }
}

}  // namespace host
