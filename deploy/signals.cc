#include "deploy/signals.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace deploy::signals {

namespace {
// The signals whose default ends a process and that a user, a terminal or the system sends to
// ask for an end; those of a fault (SEGV, BUS, ...) are the kernel's and are left alone.
constexpr std::array ending_signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2,
                                       SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};

sigset_t g_at_start;
sigset_t g_held;                     // the ending signals that were not ignored at start
volatile sig_atomic_t g_caught = 0;  // the signal that interrupted a wait

void note(int signal) {
    g_caught = signal;
}

sigset_t held_and_child() {
    sigset_t set = g_held;
    sigaddset(&set, SIGCHLD);
    return set;
}
}  // namespace

void hold() {
    sigemptyset(&g_held);
    sigprocmask(SIG_SETMASK, nullptr, &g_at_start);
    struct sigaction noting {};
    noting.sa_handler = note;
    sigemptyset(&noting.sa_mask);
    for (int signal : ending_signals) {
        struct sigaction was {};
        if (sigaction(signal, nullptr, &was) != 0 || was.sa_handler == SIG_IGN) continue;
        sigaction(signal, &noting, nullptr);
        sigaddset(&g_held, signal);
    }
    // SIGCHLD is taken by wait_handing_on; a handler makes it stay pending when it is held.
    sigaction(SIGCHLD, &noting, nullptr);
    // A write to a closed pipe fails (EPIPE) instead of ending the run in a step.
    sigset_t blocked = held_and_child();
    sigaddset(&blocked, SIGPIPE);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
}

const sigset_t& mask_at_start() {
    return g_at_start;
}

int take_pending() {
    sigset_t pending;
    if (sigpending(&pending) != 0) return 0;
    for (int signal : ending_signals) {
        if (!sigismember(&g_held, signal) || !sigismember(&pending, signal)) continue;
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        timespec now{};
        if (sigtimedwait(&one, nullptr, &now) == signal) return signal;
    }
    return 0;
}

int wait_for_child(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

int wait_handing_on(pid_t child, int& first_signal) {
    const sigset_t waited = held_and_child();
    for (;;) {
        int status = 0;
        pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) return status;
        if (ended < 0 && errno != EINTR) return status;
        int signal = sigwaitinfo(&waited, nullptr);
        if (signal <= 0 || signal == SIGCHLD) continue;
        if (first_signal == 0) first_signal = signal;
        kill(child, signal);
    }
}

std::optional<int> wait_readable(int fd) {
    if (int signal = take_pending()) return signal;
    g_caught = 0;
    pollfd readable{fd, POLLIN, 0};
    // Waits with the mask of the start, so that a held signal interrupts the wait.
    sigset_t open = g_at_start;
    sigaddset(&open, SIGCHLD);
    for (;;) {
        int ready = ppoll(&readable, 1, nullptr, &open);
        if (ready > 0) return std::nullopt;
        if (ready < 0 && errno == EINTR && g_caught != 0) return static_cast<int>(g_caught);
        if (ready < 0 && errno != EINTR) return std::nullopt;  // the read tells what is wrong
    }
}

std::string name_of(int signal) {
    const char* name = sigabbrev_np(signal);
    return name ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

void end_by(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    raise(signal);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    _exit(128 + signal);
}

}  // namespace deploy::signals
