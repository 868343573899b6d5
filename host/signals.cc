#include "host/signals.h"

#include <signal.h>

#include <atomic>

#include "host/console/screen_dump.h"
#include "host/console/terminal_restore.h"

namespace host {

namespace {
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                  SIGBUS,  SIGFPE, SIGILL, SIGABRT, SIGPIPE};

std::atomic<bool> g_ending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void end_by_signal(int number) {
    // The ending signals are blocked while the handler runs; the flag keeps a handler entered
    // again (a fault inside it) from doing the work twice.
    if (!g_ending.exchange(true)) {
        restore_terminal();
        write_dump_copy();
    }
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(number, &default_action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, number);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(number);
}
}  // namespace

void install_signal_handlers() {
    struct sigaction action {};
    action.sa_handler = end_by_signal;
    sigemptyset(&action.sa_mask);
    for (int number : ending_signals) sigaddset(&action.sa_mask, number);
    for (int number : ending_signals) sigaction(number, &action, nullptr);
}

}  // namespace host
