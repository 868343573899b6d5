#include "host/signals.h"

#include <signal.h>

#include <atomic>

#include "host/host.h"

namespace host {

namespace {
constexpr int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV,
                                  SIGBUS,  SIGFPE, SIGILL, SIGABRT, SIGPIPE};

std::atomic<bool> g_ending{false};

void end_by_signal(int number) {
    // A second signal while the exit actions run ends the process at once.
    if (!g_ending.exchange(true)) {
        if (Host* host = current_or_null()) host->run_exit_actions();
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
