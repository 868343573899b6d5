// A built program on a pseudo-terminal of its own, the test playing the terminal: the
// program's controlling terminal is its standard input, output and error; the test reads what
// it draws, types into it and answers (or not) its question for the cursor, and after the end
// sees what is left in the terminal's input and how much memory the program took.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/real_ports_guard.h"

namespace pw::testing {

struct PtyOptions {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> settings;  // added to a clean UTF-8 environment
    std::optional<std::string> term = "xterm";    // TERM, unset when nothing
    std::string working_directory;                // empty: the test's own
    unsigned short columns = 80;
    unsigned short rows = 25;
    rlim_t address_space = RLIM_INFINITY;  // a memory limit for the program
    // Ignored when the program starts, as nohup, a shell's background job or a parent leaves
    // them.
    std::vector<int> ignored_signals = {};
    // The program as a shell's foreground job: in a process group of its own, under a session
    // leader that, like a shell, takes the terminal back when the job stops and gives it to
    // the job again for continue_in_foreground (fg). Else the program leads its own session,
    // where the kernel drops a stop signal (a process group with no shell to continue it).
    bool as_job = false;
};

class PtyProcess {
  public:
    using Milliseconds = std::chrono::milliseconds;

    PtyProcess(const std::string& program, const PtyOptions& options) {
        winsize size{};
        size.ws_col = options.columns;
        size.ws_row = options.rows;
        if (::openpty(&controller_, &terminal_, nullptr, nullptr, &size) != 0) std::abort();
        ::tcgetattr(terminal_, &modes_at_start_);
        std::vector<std::string> env_text = {"LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
        for (const char* keep : {"PATH", "HOME"})
            if (const char* v = std::getenv(keep)) env_text.push_back(std::string(keep) + "=" + v);
        if (options.term) env_text.push_back("TERM=" + *options.term);
        for (const auto& [name, value] : options.settings)
            env_text.push_back(std::string(name).append("=").append(value));
        std::vector<std::string> args = options.arguments;
        args.insert(args.begin(), program);
        // Made before the fork: a child takes no memory (another thread may have held an
        // allocator's lock at the fork).
        std::vector<char*> env, argv;
        for (auto& e : env_text) env.push_back(e.data());
        env.push_back(nullptr);
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const bool reaches_real_ports = would_reach_the_real_ports(program, options.settings);
        int events[2], commands[2];
        if (options.as_job && (::pipe(events) != 0 || ::pipe(commands) != 0)) std::abort();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            ::ioctl(terminal_, TIOCSCTTY, 0);
            if (options.as_job) {
                ::close(events[0]);
                ::close(commands[1]);
                if (pid_t job = ::fork(); job != 0) lead_the_job(job, events[1], commands[0]);
                // The job's own group, the terminal's foreground before the program starts.
                ::signal(SIGTTOU, SIG_IGN);
                ::setpgid(0, 0);
                ::tcsetpgrp(terminal_, ::getpid());
                ::signal(SIGTTOU, SIG_DFL);
                ::close(events[1]);
                ::close(commands[0]);
            }
            for (int fd = 0; fd < 3; ++fd) ::dup2(terminal_, fd);
            ::close(terminal_);
            ::close(controller_);
            if (!options.working_directory.empty() &&
                ::chdir(options.working_directory.c_str()) != 0)
                ::_exit(126);
            keep_off_the_real_ports(reaches_real_ports);
            if (options.address_space != RLIM_INFINITY) {
                rlimit limit{options.address_space, options.address_space};
                ::setrlimit(RLIMIT_AS, &limit);
            }
            // The dispositions of a fresh login, whatever the test process set for itself
            // (its runs of other programs ignore SIGPIPE), then those asked for.
            for (int number = 1; number < NSIG; ++number) ::signal(number, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            for (int number : options.ignored_signals) ::signal(number, SIG_IGN);
            ::execve(program.c_str(), argv.data(), env.data());
            ::_exit(127);
        }
        ::fcntl(controller_, F_SETFL, O_NONBLOCK);
        program_pid_ = pid_;
        if (options.as_job) {
            ::close(events[1]);
            ::close(commands[0]);
            events_ = events[0];
            commands_ = commands[1];
            if (::read(events_, &program_pid_, sizeof program_pid_) != sizeof program_pid_)
                std::abort();
        }
    }
    ~PtyProcess() {
        if (pid_ > 0 && status_ < 0) {
            if (program_pid_ != pid_) ::kill(program_pid_, SIGKILL);
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(controller_);
        ::close(terminal_);
        if (events_ >= 0) ::close(events_);
        if (commands_ >= 0) ::close(commands_);
    }

    // The program's process, for signals.
    pid_t pid() const { return program_pid_; }

    // As a job: waits until the program has stopped (reading what it writes meanwhile); false
    // once the timeout is over or the program has ended.
    bool wait_stopped(Milliseconds timeout = Milliseconds(10000)) {
        auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            pollfd fds[2] = {{events_, POLLIN, 0}, {controller_, POLLIN, 0}};
            auto left =
                std::chrono::duration_cast<Milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
            if (fds[1].revents & POLLIN) read_output(0);
            if (fds[0].revents & (POLLIN | POLLHUP)) {
                char event = 0;
                return ::read(events_, &event, 1) == 1 && event == stopped_event;
            }
        }
    }
    // As a job that has stopped: gives it the terminal and continues it, as fg does.
    void continue_in_foreground() {
        char command = continue_command;
        if (::write(commands_, &command, 1) != 1) std::abort();
    }
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    // Everything the program wrote to its terminal so far.
    const std::string& output() const { return output_; }

    // Reads what the program writes until `text` is in its output (from `from` on); false
    // once the timeout is over or the program has ended without writing it.
    bool wait_for(std::string_view text, Milliseconds timeout = Milliseconds(10000),
                  std::size_t from = 0) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (output_.find(text, from) == std::string::npos) {
            if (reap()) {
                read_output(0);
                return output_.find(text, from) != std::string::npos;
            }
            auto left =
                std::chrono::duration_cast<Milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            read_output(static_cast<int>(std::min<long>(left.count(), 10)));
        }
        return true;
    }
    // Reads what the program writes for a while.
    void pump(Milliseconds duration) {
        auto end = std::chrono::steady_clock::now() + duration;
        for (;;) {
            auto left =
                std::chrono::duration_cast<Milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            read_output(static_cast<int>(left.count()));
        }
    }
    // Types the bytes into the terminal, reading what the program writes meanwhile so that
    // neither side waits for the other.
    void type(std::string_view bytes) {
        while (!bytes.empty()) {
            pollfd fds{controller_, POLLIN | POLLOUT, 0};
            if (::poll(&fds, 1, 10000) <= 0) return;
            if (fds.revents & POLLIN) read_output(0);
            if (fds.revents & POLLOUT) {
                ssize_t n = ::write(controller_, bytes.data(), bytes.size());
                if (n > 0) bytes.remove_prefix(static_cast<std::size_t>(n));
            }
            if (fds.revents & (POLLERR | POLLHUP)) return;
        }
    }

    // Waits for the program's end: its exit status (128 + N after signal N), or -1 when it
    // has not ended within the timeout (it is then killed).
    int wait_exit(Milliseconds timeout = Milliseconds(30000)) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (!reap()) {
            if (std::chrono::steady_clock::now() >= end) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                status_ = 128 + SIGKILL;
                return -1;
            }
            read_output(10);
        }
        read_output(0);
        return status_;
    }
    // The program's peak resident memory, once it has ended.
    long peak_kib() const { return peak_kib_; }

    // Bytes in the terminal's input that nobody read: what the next program would get. A
    // line not ended yet counts too (a shell reads it as soon as it leaves line editing).
    int unread_input() const {
        termios kept = modes();
        termios raw = kept;
        raw.c_lflag &= ~ICANON;
        ::tcsetattr(terminal_, TCSANOW, &raw);
        int waiting = 0;
        ::ioctl(terminal_, FIONREAD, &waiting);
        ::tcsetattr(terminal_, TCSANOW, &kept);
        return waiting;
    }
    termios modes() const {
        termios t{};
        ::tcgetattr(terminal_, &t);
        return t;
    }
    // Reads what the program writes until the terminal's modes are as `wanted` says; false
    // once the timeout is over or the program has ended otherwise.
    template <typename Wanted>
    bool wait_for_modes(Wanted wanted, Milliseconds timeout = Milliseconds(10000)) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (!wanted(modes())) {
            if (reap() || std::chrono::steady_clock::now() >= end) return wanted(modes());
            read_output(10);
        }
        return true;
    }
    // The terminal's modes before the program started.
    const termios& modes_at_start() const { return modes_at_start_; }

  private:
    static constexpr char stopped_event = 'S';
    static constexpr char continue_command = 'C';

    // The session leader of a job, in the first child: makes the second the terminal's
    // foreground, then waits for it as a shell does, and ends with its status (128 + N after
    // signal N). It tells the test the job's process and each stop, and takes the continue.
    [[noreturn]] void lead_the_job(pid_t job, int events, int commands) {
        ::signal(SIGTTOU, SIG_IGN);  // a leader in the background may still hand the terminal on
        ::setpgid(job, job);
        ::tcsetpgrp(terminal_, job);
        if (::write(events, &job, sizeof job) != sizeof job) ::_exit(125);
        for (;;) {
            int status = 0;
            if (::waitpid(job, &status, WUNTRACED) != job) ::_exit(125);
            if (!WIFSTOPPED(status))
                ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
            ::tcsetpgrp(terminal_, ::getpgrp());
            char event = stopped_event, command = 0;
            if (::write(events, &event, 1) != 1 || ::read(commands, &command, 1) != 1) {
                ::kill(job, SIGKILL);
                ::_exit(125);
            }
            ::tcsetpgrp(terminal_, job);
            ::kill(-job, SIGCONT);
        }
    }

    // True once the program has ended; its status and peak memory are taken then.
    bool reap() {
        if (status_ >= 0) return true;
        int status = 0;
        rusage usage{};
        if (::wait4(pid_, &status, WNOHANG, &usage) != pid_) return false;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        peak_kib_ = usage.ru_maxrss;
        return true;
    }
    void read_output(int timeout_ms) {
        pollfd fds{controller_, POLLIN, 0};
        if (::poll(&fds, 1, timeout_ms) <= 0) return;
        char chunk[65536];
        for (ssize_t n; (n = ::read(controller_, chunk, sizeof chunk)) > 0;)
            output_.append(chunk, static_cast<std::size_t>(n));
    }

    int controller_ = -1;
    int terminal_ = -1;  // held open, so that the terminal outlives the program
    pid_t pid_ = -1;
    pid_t program_pid_ = -1;  // the job's, under a session leader; else pid_
    int events_ = -1;         // from the session leader of a job
    int commands_ = -1;       // to it
    termios modes_at_start_{};
    int status_ = -1;
    long peak_kib_ = 0;
    std::string output_;
};

}  // namespace pw::testing
