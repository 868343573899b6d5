// A built program that a test talks to while it runs: it reads what the program has written
// so far, types keys when a text has appeared, sends it a signal, and then collects the rest.
#pragma once

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

#include "tests/support/process.h"

namespace pw::testing {

class LiveProcess {
  public:
    // Standard input stays open (and empty) until the test types or closes it.
    LiveProcess(const std::string& program, const ProcessOptions& options)
        : started_(start_process(program, options)) {}
    ~LiveProcess() {
        if (started_.pid > 0) {
            kill(started_.pid, SIGKILL);
            wait_for_end(started_.pid);
        }
        close_all();
    }
    LiveProcess(const LiveProcess&) = delete;
    LiveProcess& operator=(const LiveProcess&) = delete;

    // Reads the program's output until it holds the text; false when the timeout passes first
    // or the program closes its output without it.
    bool wait_for_output(std::string_view text,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (result_.out.find(text) == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) return false;
        }
        return true;
    }
    // Everything read from standard output so far.
    const std::string& output() const { return result_.out; }

    void type(std::string_view keys) {
        std::size_t written = 0;
        while (started_.input >= 0 && written < keys.size()) {
            ssize_t put = write(started_.input, keys.data() + written, keys.size() - written);
            if (put <= 0) break;
            written += static_cast<std::size_t>(put);
        }
    }
    void close_input() { close_fd(started_.input); }
    void send_signal(int number) { kill(started_.pid, number); }

    // Closes standard input, reads both outputs to their end and waits for the program.
    ProcessResult finish() {
        close_input();
        while (read_some(30000)) {
        }
        result_.exit_status = wait_for_end(started_.pid);
        started_.pid = -1;
        close_all();
        return result_;
    }

    // The same, but a program still running once `within` has passed is killed first (its
    // status then 128 + SIGKILL): a program that hangs fails the test instead of holding it.
    ProcessResult finish(std::chrono::milliseconds within) {
        close_input();
        auto end = std::chrono::steady_clock::now() + within;
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                kill(started_.pid, SIGKILL);
                break;
            }
            if (!read_some(static_cast<int>(left.count()))) break;
        }
        return finish();
    }

  private:
    // One read from whichever output has bytes; false once both are closed or nothing came.
    bool read_some(int timeout_ms) {
        pollfd fds[2] = {{started_.output, POLLIN, 0}, {started_.error, POLLIN, 0}};
        if (fds[0].fd < 0 && fds[1].fd < 0) return false;
        if (poll(fds, 2, timeout_ms) <= 0) return false;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got <= 0)
                close_fd(i == 0 ? started_.output : started_.error);
            else
                (i == 0 ? result_.out : result_.err).append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }
    static void close_fd(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    void close_all() {
        close_fd(started_.input);
        close_fd(started_.output);
        close_fd(started_.error);
    }

    StartedProcess started_;
    ProcessResult result_;
};

}  // namespace pw::testing
