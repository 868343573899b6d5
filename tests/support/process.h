// Runs a built program as a user would: arguments, host settings, standard input; gives back
// what it wrote and how it ended.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/real_ports_guard.h"

namespace pw::testing {

struct ProcessResult {
    std::string out;
    std::string err;
    int exit_status = -1;  // 128 + the signal's number for a program ended by a signal
};

struct ProcessOptions {
    std::vector<std::string> arguments;
    std::map<std::string, std::string> settings;  // added to a clean environment
    std::string input;                            // standard input (a pipe)
    std::string working_directory;                // empty: the test's own
    // Run in the child just before the program is started, its standard streams set.
    std::function<void()> before_start = {};
    // Run here once the child is started, before its standard input is written.
    std::function<void(pid_t)> before_input = {};
};

// The path of a program built into build/bin.
inline std::string built_program(const std::string& name) {
    const char* dir = std::getenv("PW_BIN_DIR");
#ifdef PW_BUILT_BIN_DIR
    if (!dir) dir = PW_BUILT_BIN_DIR;
#endif
    return std::string(dir ? dir : "build/bin") + "/" + name;
}

// The parent's ends of a started program's standard input, output and error.
struct StartedProcess {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
    int error = -1;
};

// Starts the program with pipes for its standard streams and the environment of the options.
inline StartedProcess start_process(const std::string& program, const ProcessOptions& options) {
    // Everything the child needs is made here: a test that starts programs from several
    // threads must not take memory in a child, whose copy of an allocator's lock another
    // thread may have held at the fork.
    std::vector<std::string> env_text;
    for (const char* keep : {"PATH", "HOME", "LANG", "LC_ALL"})
        if (const char* v = std::getenv(keep)) env_text.push_back(std::string(keep) + "=" + v);
    for (const auto& [name, value] : options.settings)
        env_text.push_back(std::string(name).append("=").append(value));
    std::vector<char*> env, argv;
    for (auto& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    std::string program_copy = program;
    argv.push_back(program_copy.data());
    std::vector<std::string> args = options.arguments;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const bool reaches_real_ports = would_reach_the_real_ports(program, options.settings);
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) std::abort();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        if (!options.working_directory.empty() && chdir(options.working_directory.c_str()) != 0)
            _exit(126);
        if (options.before_start) options.before_start();
        keep_off_the_real_ports(reaches_real_ports);
        execve(program.c_str(), argv.data(), env.data());
        _exit(127);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    signal(SIGPIPE, SIG_IGN);
    if (options.before_input) options.before_input(pid);
    return StartedProcess{pid, in_pipe[1], out_pipe[0], err_pipe[0]};
}

// Waits for the program's end: its exit status, or 128 + the signal that ended it.
inline int wait_for_end(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline ProcessResult run_process(const std::string& program, const ProcessOptions& options) {
    StartedProcess started = start_process(program, options);
    ProcessResult result;
    std::size_t written = 0;
    int input = started.input;
    if (options.input.empty()) close(input), input = -1;
    pollfd fds[3] = {{started.output, POLLIN, 0}, {started.error, POLLIN, 0}, {input, POLLOUT, 0}};
    int open_outputs = 2;
    while (open_outputs > 0) {
        int n = poll(fds, input >= 0 ? 3 : 2, 30000);
        if (n <= 0) {
            kill(started.pid, SIGKILL);
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buffer[4096];
            ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_outputs;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(got));
            }
        }
        if (input >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t put =
                write(input, options.input.data() + written, options.input.size() - written);
            if (put > 0) written += static_cast<std::size_t>(put);
            if (put <= 0 || written == options.input.size()) {
                close(input);
                input = -1;
            }
        }
    }
    for (int fd : {fds[0].fd, fds[1].fd, input})
        if (fd >= 0) close(fd);
    result.exit_status = wait_for_end(started.pid);
    return result;
}

}  // namespace pw::testing
