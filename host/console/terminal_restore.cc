#include "host/console/terminal_restore.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>

#include "host/system_calls.h"

namespace host {

namespace {
constexpr std::size_t reset_capacity = 128;

struct RestoreState {
    volatile std::sig_atomic_t has_modes = 0;
    int modes_fd = -1;
    termios modes{};
    volatile std::sig_atomic_t reset_length = 0;
    char reset[reset_capacity]{};
};
RestoreState g_restore;
}  // namespace

void remember_terminal_modes(int fd, const termios& modes) {
    g_restore.modes_fd = fd;
    g_restore.modes = modes;
    std::atomic_signal_fence(std::memory_order_release);  // complete before a handler sees them
    g_restore.has_modes = 1;
}

void forget_terminal_modes() {
    g_restore.has_modes = 0;
}

void remember_terminal_reset(std::string_view bytes) {
    std::size_t length = std::min(bytes.size(), reset_capacity - 1);
    g_restore.reset_length = 0;
    std::memcpy(g_restore.reset, bytes.data(), length);
    std::atomic_signal_fence(std::memory_order_release);
    g_restore.reset_length = static_cast<std::sig_atomic_t>(length);
}

void restore_terminal() noexcept {
    if (g_restore.has_modes) {
        g_restore.has_modes = 0;
        ::tcsetattr(g_restore.modes_fd, TCSANOW, &g_restore.modes);
    }
    if (g_restore.reset_length > 0) {
        std::size_t length = static_cast<std::size_t>(g_restore.reset_length);
        g_restore.reset_length = 0;
        write_all(STDOUT_FILENO, g_restore.reset, length);
    }
}

}  // namespace host
