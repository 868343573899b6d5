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

// Runs the program on the current host: start, the body, the end. Returns the exit status:
// 255 with the start-up layer's report when memory runs out.
int run_program(const ProgramInfo& program, const std::function<void()>& body);

// Ends the program regularly with exit status 0. Does not return.
[[noreturn]] void end_program();

// What end_program throws; the program frame catches it.
struct ProgramEnd {};

// The default error report for a failure, printed at the cursor.
void print_default_error_report(const Failure& failure);

}  // namespace pw
