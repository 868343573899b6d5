// A built program on a pseudo-terminal of its own, which is its controlling terminal and its
// standard input, output and error; the test plays the terminal: it reads what the program
// writes and types what a user (or the terminal itself) would answer.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/process.h"

namespace pw::testing {

class TerminalProcess {
  public:
    // The environment holds LANG=C.UTF-8 and the settings, nothing else.
    TerminalProcess(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& working_directory,
                    const std::vector<std::string>& settings = {}) {
        controller_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (controller_ < 0 || ::grantpt(controller_) != 0 || ::unlockpt(controller_) != 0) return;
        std::string terminal = ::ptsname(controller_);
        std::vector<std::string> words{program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment{"LANG=C.UTF-8"};
        environment.insert(environment.end(), settings.begin(), settings.end());
        pid_ = ::fork();
        if (pid_ != 0) return;
        ::setsid();
        int tty = ::open(terminal.c_str(), O_RDWR);  // becomes the controlling terminal
        if (tty < 0 || ::chdir(working_directory.c_str()) != 0) ::_exit(126);
        for (int fd : {0, 1, 2}) ::dup2(tty, fd);
        std::vector<char*> argv, env;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        for (auto& entry : environment) env.push_back(entry.data());
        env.push_back(nullptr);
        ::execve(program.c_str(), argv.data(), env.data());
        ::_exit(127);
    }
    ~TerminalProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait_for_end(pid_);
        }
        if (controller_ >= 0) ::close(controller_);
    }
    TerminalProcess(const TerminalProcess&) = delete;
    TerminalProcess& operator=(const TerminalProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // Reads what the program writes until it holds the text; false when the timeout passes
    // first or the terminal closes.
    bool read_until(std::string_view text,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (written_.find(text) == std::string::npos)
            if (!read_some(end)) return false;
        return true;
    }
    const std::string& written() const { return written_; }

    void type(std::string_view bytes) {
        [[maybe_unused]] auto put = ::write(controller_, bytes.data(), bytes.size());
    }

    // Takes what the program still writes until it closes the terminal by ending, then its
    // exit status; a program still running after the timeout is killed.
    int finish(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (read_some(end)) {
        }
        ::kill(pid_, SIGKILL);  // changes nothing for a program that has ended
        int status = wait_for_end(pid_);
        pid_ = -1;
        return status;
    }

  private:
    // One read of what the program wrote; false at the deadline or once the terminal closed.
    bool read_some(std::chrono::steady_clock::time_point end) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        pollfd ready{controller_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[4096];
        ssize_t got = ::read(controller_, buffer, sizeof buffer);
        if (got <= 0) return false;
        written_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int controller_ = -1;
    pid_t pid_ = -1;
    std::string written_;
};

}  // namespace pw::testing
