/*
 * Chooses the display and keyboard backends and stores them in the Host, each by its own test: the
 * display by the headless setting and then standard output, the keyboard by standard input alone.
 * What the terminal query returns as typed_ahead passes from the display's setup to the
 * keyboard's.
 */
#include "host/display.h"
#include "host/write_all.h"

#include <fcntl.h>
#include <unistd.h>

#include "host/host.h"
#include "host/screen_settings.h"
#include "host/stream_keyboard.h"
#include "host/terminal_display.h"
#include "host/terminal_keyboard.h"
#include "host/terminal_restore.h"
#include "host/virtual_display.h"

namespace host {

namespace {
void write_file(const std::string& path, const std::string& text) {
    // An existing file is cut to empty first; a path that cannot be opened is passed over
    // silently.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return;
    write_all(fd, text.data(), text.size());
    ::close(fd);
}
}  // namespace

void attach_console(Host& host) {
    ScreenSettings settings = screen_settings();  // all accepted before anything changes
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
    // With standard input redirected, typed_ahead is dropped: StreamKeyboard is not given it.
    if (host.stdin_redirected)
        host.keyboard = std::make_unique<StreamKeyboard>(STDIN_FILENO);
    else
        host.keyboard = std::make_unique<TerminalKeyboard>(STDIN_FILENO, std::move(typed_ahead));

    host.at_exit.push_back([&host] {
        if (host.display) host.display->flush();
        restore_terminal();
    });
    if (settings.dump_path) {
        // The path is copied because settings ends with this call; host is held by reference and
        // must outlive its exit actions.
        host.at_exit.push_back([&host, path = *settings.dump_path] {
            if (host.display) write_file(path, host.display->dump());
        });
    }
}

}  // namespace host
