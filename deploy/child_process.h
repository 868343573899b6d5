// Programs that pwdeploy starts: pwboot on the user's terminal, and the mtools commands on
// an image. Each is started as a program (posix_spawn), never through a shell, so that no
// name or path is ever read as shell syntax.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace deploy {

struct ChildProgram {
    // The program (looked up in PATH when it holds no slash) and its arguments.
    std::vector<std::string> arguments;
    std::vector<std::string> environment;  // the whole environment, NAME=VALUE
    // Descriptors handed on: each parent descriptor becomes the child's descriptor of that
    // number.
    std::vector<std::pair<int, int>> descriptors;
    // pwboot: the user's terminal, and the signals as pwdeploy got them. Else standard input
    // reads nothing, standard output and error are taken, and the program runs in a process
    // group of its own with the held signals held, so that neither the terminal's keys nor a
    // signal to pwdeploy stop it in the middle of a write.
    bool interactive = false;
    // Interactive: standard output goes through a pipe to pwdeploy's own, a copy of it kept
    // (the last relay_kept bytes), for a program that prints as to a pipe anyway.
    bool relay_output = false;
};

inline constexpr std::size_t relay_kept = 1 << 16;

struct ChildOutcome {
    int start_error = 0;  // the errno when the program could not be started
    int status = -1;      // the exit status, or 128 + the signal that ended it
    std::string output;   // what it wrote to standard output (not interactive, or relayed)
    std::string errors;   // and to standard error
    int pipe_error = 0;   // the errno when what it wrote could not be read: its words are lost
    int signal = 0;       // interactive: a held signal that came meanwhile (handed on to it)
    bool ok() const { return start_error == 0 && status == 0 && pipe_error == 0; }
};

ChildOutcome run_child(const ChildProgram& program);

// The environment of this process, but for the named variables, then `added`.
std::vector<std::string> environment_with(const std::vector<std::string>& removed,
                                          const std::vector<std::string>& added);

}  // namespace deploy
