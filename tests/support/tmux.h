// A program in a real terminal: a detached tmux session of a given size, with keys sent to
// it and its screen read back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/shell.h"

namespace pw::testing {

inline bool tmux_available() {
    return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

class TmuxSession {
  public:
    // Starts the shell command in a UTF-8 terminal of the given size.
    explicit TmuxSession(const std::string& command, int width = 80, int height = 25)
        : socket_("pw-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++)) {
        tmux("-f /dev/null new-session -d -s t -x " + std::to_string(width) + " -y " +
             std::to_string(height) + " " +
             shell_quote("export LANG=C.UTF-8 LC_ALL=C.UTF-8; " + command + "; sleep 600"));
    }
    ~TmuxSession() { tmux("kill-server"); }

    std::string screen() { return tmux("capture-pane -p -t t"); }
    // A format of the pane, such as #{cursor_flag}.
    std::string pane(const std::string& format) {
        std::string value = tmux("display-message -p -t t " + shell_quote(format));
        while (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }
    void send_keys(const std::string& keys) { tmux("send-keys -t t " + keys); }

    // Waits until the screen shows the text; false after the timeout.
    bool wait_for(const std::string& text,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) {
        auto end = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < end) {
            if (screen().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

  private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    // The server and the session's shell start in a locale that is always there, whatever
    // the caller's (a shell in a locale that is not installed warns first of all).
    std::string tmux(const std::string& args) {
        return shell_output("LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -u -L " + socket_ + " " + args +
                            " 2>/dev/null");
    }
    std::string socket_;
};

}  // namespace pw::testing

#define SKIP_WITHOUT_TMUX() \
    if (!::pw::testing::tmux_available()) GTEST_SKIP() << "tmux is not installed"
