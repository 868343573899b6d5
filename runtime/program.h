// The program frame: what the services do before a program's first statement, how an
// untrapped failure is reported, and how a program ends.
#pragma once

#include <functional>
#include <string_view>

#include "runtime/errors.h"

namespace pw {

struct ProgramInfo {
    std::string_view module_name;  // 8 characters, padded with blanks: "PWTUNE  "
    bool keeps_statement_table;    // the failure report then names a line
};

// What the Linux command's `--help` says of the program (the host layer adds its own options
// and settings to it).
struct CommandHelp {
    std::string_view command;      // "pwtune"
    std::string_view synopsis;     // after the command on the usage line: "[SETTING]"
    std::string_view description;  // what the program does and what its command tail takes
};

// Runs the program on the current host: start, the body, the end. Returns the exit status.
int run_program(const ProgramInfo& program, const std::function<void()>& body);

// The whole process: builds the host from the arguments and the host settings (a bad setting
// gives one line on standard error and exit status 255), runs the program and exits. The host
// layer's own options (--help, --version as the only argument) end it before the start.
[[noreturn]] void run_process(const ProgramInfo& program, const CommandHelp& help, int argc,
                              char** argv, const std::function<void()>& body);

// Ends the program regularly with exit status 0. Does not return.
[[noreturn]] void end_program();

// What end_program throws; the program frame catches it.
struct ProgramEnd {};

// The default error report for a failure, printed at the cursor.
void print_default_error_report(const Failure& failure);

}  // namespace pw
