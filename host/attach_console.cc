#include "host/attach_console.h"

#include <unistd.h>

#include "host/console/screen_dump.h"
#include "host/console/screen_settings.h"
#include "host/console/stream_keyboard.h"
#include "host/console/terminal_display.h"
#include "host/console/terminal_keyboard.h"
#include "host/console/terminal_restore.h"
#include "host/console/virtual_display.h"
#include "host/host.h"

namespace host {

void attach_console(Host& host) {
    attach_console(host, screen_settings());  // all accepted before anything changes
}

void attach_console(Host& host, const ScreenSettings& settings) {
    std::string typed_ahead;
    if (settings.headless) {
        host.stdout_redirected = false;  // standard output counts as the console
        host.display =
            std::make_unique<VirtualDisplay>(settings.width, settings.height, settings.cursor);
    } else if (!host.stdout_redirected) {
        TerminalStart start = query_terminal();
        typed_ahead = std::move(start.typed_ahead);
        host.display = std::make_unique<TerminalDisplay>(STDOUT_FILENO, start, locale_is_utf8());
    } else {
        host.display =
            std::make_unique<VirtualDisplay>(settings.width, settings.height, settings.cursor);
    }
    if (host.stdin_redirected)
        host.keyboard = std::make_unique<StreamKeyboard>(STDIN_FILENO);
    else
        host.keyboard = std::make_unique<TerminalKeyboard>(STDIN_FILENO, std::move(typed_ahead));

    host.at_exit.push_back([&host] {
        if (host.display) host.display->flush();
        restore_terminal();
    });
    if (settings.dump_path) {
        host.display = keep_dump_for_signals(std::move(host.display), *settings.dump_path);
        host.at_exit.push_back([&host, path = *settings.dump_path] {
            if (host.display) write_screen_dump(path, host.display->dump());
        });
    }
}

}  // namespace host
