#include "runtime/program.h"

#include <cstdio>
#include <limits>
#include <new>
#include <string>

#include "host/host.h"
#include "host/settings.h"
#include "runtime/detail/dos_console.h"
#include "runtime/detail/messages.h"
#include "runtime/detail/program_steps.h"
#include "runtime/errors.h"

namespace pw {

namespace {
constexpr int startup_layer_exit_status = 255;
// The exit prompt's pause before it discards the waiting keys: keys still on their way when
// the failure came (a key held down and repeating, the rest of a burst of typing) reach the
// buffer meanwhile and are discarded with it, so that only a key pressed after the prompt
// ends the program.
constexpr long exit_prompt_pause_passes = 200'000;
constexpr std::string_view crlf = "\r\n";

const ProgramInfo* g_program = nullptr;

// A failure of the start-up layer: "run-time error " with the number and reason lines.
struct StartupLayerFailure {
    messages::StartupLayerText text;
};

// CR LF "run-time error ", the number line and the reason line.
std::string startup_layer_report(const messages::StartupLayerText& text) {
    return std::string(crlf) + std::string(messages::startup_layer_prefix) +
           std::string(text.number) + std::string(crlf) + std::string(text.reason) +
           std::string(crlf);
}

std::string hex4(unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04X", value & 0xFFFF);
    return buffer;
}

// How the body or an end step stopped: an untrapped failure is reported and its code kept for
// the exit prompt; end_program needs nothing more.
void report_current_exception(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const UntrappedFailure& untrapped) {
        print_default_error_report(untrapped.failure);
        set_error_code(untrapped.failure.code);
    } catch (const ProgramEnd&) {
        // end_program called while ending: the end simply goes on.
    }
}

void exit_prompt() {
    dos_write(crlf);
    dos_write(messages::exit_prompt);
    volatile long sink = 0;
    for (long pass = 0; pass < exit_prompt_pause_passes; ++pass) sink = pass;
    (void)sink;
    dos_wait_for_key();
    dos_write(crlf);
}

// Program end, for every way of ending but the start-up failures.
int finish_program() {
    set_trap_hook(nullptr);  // from here on no failure is offered to a handler
    run_end_steps(StepList::end, report_current_exception);
    auto& host = host::current();
    if (error_code_value() != 0 && !host.stdin_redirected && !host.stdout_redirected) exit_prompt();
    run_end_steps(StepList::restore, report_current_exception);
    return 0;
}
}  // namespace

void print_default_error_report(const Failure& failure) {
    int code = failure.code;
    std::string report(crlf);
    report += messages::error_text(code);
    bool no_line_number = code == error::no_line_number;
    if (!no_line_number) report += messages::in;
    if (g_program && g_program->keeps_statement_table && !no_line_number) {
        report += messages::line;
        report += std::to_string(failure.line);
        report += messages::of;
    }
    report += messages::module;
    report += g_program ? g_program->module_name : std::string_view("        ");
    report += messages::at_address;
    report += hex4(failure.point.segment) + ":" + hex4(failure.point.offset);
    report += crlf;
    dos_write(report);
}

void end_program() {
    set_error_code(0);
    throw ProgramEnd{};
}

int run_program(const ProgramInfo& program, const std::function<void()>& body) {
    g_program = &program;
    auto& host = host::current();
    if (host.dos_version < host::DosVersion{2, 0}) return 0;
    if (host.dos_version < host::DosVersion{2, 10}) {
        dos_write(std::string(crlf) + std::string(messages::requires_dos) + std::string(crlf));
        return 0;
    }
    try {
        // The numbers are computed with a 64-bit significand, which the machine must have.
        if (std::numeric_limits<long double>::digits != 64)
            throw StartupLayerFailure{messages::floating_point_not_loaded};
        try {
            run_start_steps();
        } catch (const StartupFailure&) {
            throw;
        } catch (...) {
            throw StartupFailure{messages::initialization_error};
        }
    } catch (const StartupFailure& failure) {
        dos_write(std::string(crlf) + std::string(failure.text) + std::string(crlf));
        return 0;
    } catch (const StartupLayerFailure& failure) {
        dos_write(startup_layer_report(failure.text));
        return startup_layer_exit_status;
    }

    set_error_code(0);
    set_trap_hook(nullptr);
    try {
        body();
        set_error_code(0);  // running past the last statement ends like end_program
    } catch (...) {
        report_current_exception(std::current_exception());
    }
    return finish_program();
}

namespace {
// Memory ran out where no service has a failure of its own for it (at start, or later): the
// start-up layer's failure, never an abort. The report is written piece by piece, for there
// may be no memory left to put it together in.
int no_memory_left() {
    const messages::StartupLayerText& text = messages::stack_overflow;
    for (std::string_view piece :
         {crlf, messages::startup_layer_prefix, text.number, crlf, text.reason, crlf})
        host::write_to_standard_output(piece);
    return startup_layer_exit_status;
}
}  // namespace

void run_process(const ProgramInfo& program, int argc, char** argv,
                 const std::function<void()>& body) {
    std::unique_ptr<host::Host> host;
    try {
        host = host::start_process(argc, argv);
    } catch (const host::SettingError& bad) {
        host::refuse_setting(bad);
    } catch (const std::bad_alloc&) {
        std::_Exit(no_memory_left());
    }
    host::set_current(host.get());
    int status = startup_layer_exit_status;
    try {
        status = run_program(program, body);
    } catch (const std::bad_alloc&) {
        status = no_memory_left();  // the exit actions still give the terminal back
    }
    host::exit_process(status);
}

}  // namespace pw
