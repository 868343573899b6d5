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
constexpr std::sig_atomic_t no_reset = -1;

struct ResetText {
    char bytes[reset_capacity]{};
    std::size_t length = 0;
};

// A flag is set only once what it stands for is complete, and cleared before that is
// changed: a handler never reads half of it.
struct RestoreState {
    volatile std::sig_atomic_t has_modes = 0;  // `modes` are to be given back
    int modes_fd = -1;
    termios modes{};
    volatile std::sig_atomic_t has_program_modes = 0;  // `program_modes` are to be taken again
    int program_fd = -1;
    termios program_modes{};
    // Two texts: the one published stays untouched while the next goes into the other.
    ResetText resets[2];
    volatile std::sig_atomic_t published_reset = no_reset;
    volatile std::sig_atomic_t may_take_again = 0;  // cleared for good by the final restore
};
RestoreState g_restore;

void publish() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

bool in_foreground(int terminal) noexcept {
    return ::tcgetpgrp(terminal) == ::getpgrp();
}

void write_reset() noexcept {
    std::sig_atomic_t published = g_restore.published_reset;
    if (published == no_reset) return;
    const ResetText& reset = g_restore.resets[published];
    write_all(STDOUT_FILENO, reset.bytes, reset.length);
}
}  // namespace

void remember_terminal_modes(int fd, const termios& found, const termios& set) {
    if (!g_restore.has_modes) {
        g_restore.modes_fd = fd;
        g_restore.modes = found;
        publish();
        g_restore.has_modes = 1;
    }
    g_restore.has_program_modes = 0;
    publish();
    g_restore.program_fd = fd;
    g_restore.program_modes = set;
    publish();
    g_restore.has_program_modes = 1;
    g_restore.may_take_again = 1;
}

void give_back_terminal_modes() {
    g_restore.has_program_modes = 0;  // first: a continue must not take them again meanwhile
    publish();
    if (!g_restore.has_modes) return;
    sys::tcsetattr(g_restore.modes_fd, TCSANOW, &g_restore.modes);
    publish();
    g_restore.has_modes = 0;
}

void remember_terminal_reset(std::string_view bytes) {
    std::sig_atomic_t next = g_restore.published_reset == 0 ? 1 : 0;
    ResetText& reset = g_restore.resets[next];
    reset.length = std::min(bytes.size(), reset_capacity - 1);
    std::memcpy(reset.bytes, bytes.data(), reset.length);
    publish();
    g_restore.published_reset = next;
    if (!bytes.empty()) g_restore.may_take_again = 1;
}

void restore_terminal() noexcept {
    g_restore.may_take_again = 0;
    g_restore.has_program_modes = 0;
    publish();
    if (g_restore.has_modes) {
        sys::tcsetattr(g_restore.modes_fd, TCSANOW, &g_restore.modes);
        publish();
        g_restore.has_modes = 0;
    }
    if (g_restore.published_reset != no_reset) {
        write_reset();
        publish();
        g_restore.published_reset = no_reset;
    }
}

void give_back_terminal_for_stop() noexcept {
    // In the background the terminal is the shell's already.
    if (!in_foreground(g_restore.has_modes ? g_restore.modes_fd : STDOUT_FILENO)) return;
    if (g_restore.has_modes) sys::tcsetattr(g_restore.modes_fd, TCSANOW, &g_restore.modes);
    write_reset();
}

bool take_terminal_again() noexcept {
    if (!g_restore.may_take_again) return false;
    // A program continued in the background leaves the terminal to the shell; the continue
    // that brings it to the foreground takes the terminal then.
    if (!in_foreground(g_restore.has_program_modes ? g_restore.program_fd : STDOUT_FILENO))
        return false;
    if (g_restore.has_program_modes)
        sys::tcsetattr(g_restore.program_fd, TCSANOW, &g_restore.program_modes);
    return true;
}

}  // namespace host
