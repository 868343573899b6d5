#include "host/signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "host/console/screen_dump.h"
#include "host/console/terminal_display.h"
#include "host/console/terminal_restore.h"

namespace host {

namespace {
// The signals whose default ends a process, but for those of a fault.
constexpr int ending_signals[] = {
    SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGPIPE,   SIGUSR1, SIGUSR2,
    SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSTKFLT, SIGIO,   SIGPWR,
};
// A fault raises these whatever their disposition: the kernel sets an ignored one back to its
// default and ends the process (abort does the same for SIGABRT). They are handled even when
// ignored at start, so that the terminal is given back. One of those that another process
// sends (kill, sigqueue, tgkill) is no fault, and stays ignored.
constexpr int fault_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// Which fault signals were ignored at start, by number; written before their handlers are
// installed.
bool g_ignored_at_start[NSIG]{};

std::atomic<bool> g_ending{false};
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<void (*)() noexcept> g_cleanup{nullptr};
static_assert(std::atomic<void (*)() noexcept>::is_always_lock_free);

void set_disposition(int number, void (*handler)(int), const sigset_t& mask) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = mask;
    action.sa_flags = SA_RESTART;
    sigaction(number, &action, nullptr);
}

void end_by_signal(int number) {
    // Every handled signal is blocked while the handler runs; the flag keeps a handler entered
    // again (a fault inside it) from doing the work twice.
    if (!g_ending.exchange(true)) {
        restore_terminal();
        write_dump_copy();
        if (auto cleanup = g_cleanup.load()) cleanup();
    }
    sigset_t empty;
    sigemptyset(&empty);
    set_disposition(number, SIG_DFL, empty);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, number);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(number);
}

// A signal that a process sends carries a code of 0 or below (SI_USER, SI_QUEUE, SI_TKILL and
// the like) and its sender, one the kernel raises for a fault a code above 0. The program's
// own (abort) is one of its faults.
bool sent_by_another_process(const siginfo_t& info) {
    return info.si_code <= 0 && info.si_pid != getpid();
}

void end_by_fault_signal(int number, siginfo_t* info, void*) {
    if (g_ignored_at_start[number] && info && sent_by_another_process(*info)) return;
    end_by_signal(number);
}

void set_fault_disposition(int number, const sigset_t& mask) {
    struct sigaction action {};
    action.sa_sigaction = end_by_fault_signal;
    action.sa_mask = mask;
    action.sa_flags = SA_RESTART | SA_SIGINFO;
    sigaction(number, &action, nullptr);
}

void take_terminal_after_stop() {
    if (take_terminal_again()) repaint_terminal_display();
}

// Blocked while any of the handlers runs: every handled signal, and SIGTTOU, so that a handler
// that sets the terminal's modes is never stopped for it.
sigset_t g_handled;

void continue_after_stop(int) {
    int saved_errno = errno;
    take_terminal_after_stop();
    errno = saved_errno;
}

void stop_by_signal(int number) {
    int saved_errno = errno;
    give_back_terminal_for_stop();
    sigset_t empty;
    sigemptyset(&empty);
    set_disposition(number, SIG_DFL, empty);
    raise(number);  // pending until unblocked
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, number);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stopped here until continued
    sigprocmask(SIG_BLOCK, &stop, nullptr);
    set_disposition(number, stop_by_signal, g_handled);
    // The continue, blocked while this handler runs, takes the terminal once it returns. In a
    // process group without a shell to continue it (an orphaned one) the kernel drops the
    // stop, and no continue comes: the terminal is taken again here.
    sigset_t pending;
    if (sigpending(&pending) == 0 && !sigismember(&pending, SIGCONT)) take_terminal_after_stop();
    errno = saved_errno;
}

bool ignored_at_start(int number) {
    struct sigaction found {};
    return sigaction(number, nullptr, &found) == 0 && found.sa_handler == SIG_IGN;
}

std::vector<int> ending_signal_numbers() {
    std::vector<int> numbers(std::begin(ending_signals), std::end(ending_signals));
    for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) numbers.push_back(number);
    return numbers;
}
}  // namespace

void install_signal_handlers() {
    const std::vector<int> ending = ending_signal_numbers();
    sigemptyset(&g_handled);
    for (int number : ending) sigaddset(&g_handled, number);
    for (int number : fault_signals) sigaddset(&g_handled, number);
    sigaddset(&g_handled, SIGTSTP);
    sigaddset(&g_handled, SIGCONT);
    sigaddset(&g_handled, SIGTTOU);

    for (int number : ending)
        if (!ignored_at_start(number)) set_disposition(number, end_by_signal, g_handled);
    for (int number : fault_signals) {
        g_ignored_at_start[number] = ignored_at_start(number);
        set_fault_disposition(number, g_handled);
    }
    signal(SIGXFSZ, SIG_IGN);
    if (!ignored_at_start(SIGTSTP)) set_disposition(SIGTSTP, stop_by_signal, g_handled);
    set_disposition(SIGCONT, continue_after_stop, g_handled);
}

void set_cleanup_at_signal_end(void (*cleanup)() noexcept) {
    g_cleanup.store(cleanup);
}

}  // namespace host
