#include "runtime/program.h"

#include <cstdlib>
#include <exception>
#include <new>
#include <string>

#include "host/character_types.h"
#include "host/hex_digits.h"
#include "host/host.h"
#include "host/out_of_memory.h"
#include "runtime/detail/dos_console.h"
#include "runtime/detail/messages.h"
#include "runtime/detail/program_steps.h"
#include "runtime/errors.h"

namespace pw {

using host::crlf;

namespace {
constexpr int startup_layer_exit_status = 255;
// The exit prompt's pause before it discards the waiting keys: 200 000 empty loop passes, as
// the DOS program makes them. On the PCs it was written for that was time for keys still on
// their way to arrive and go with the rest; here it passes in about 0.1 ms and waits for no
// key, so only the keys already waiting when it ends are discarded.
constexpr long exit_prompt_pause_passes = 200'000;

const ProgramInfo* g_program = nullptr;

// A start-up failure: its text alone between line ends, and the exit status of every end but
// the start-up layer's.
int startup_failure(std::string_view text) {
    dos_write(std::string(crlf) + std::string(text) + std::string(crlf));
    return 0;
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
int run_program_end() {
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
    report += host::hex_digits(failure.point.segment, host::word_digits) + ":" +
              host::hex_digits(failure.point.offset, host::word_digits);
    report += crlf;
    dos_write(report);
}

void end_program() {
    set_error_code(0);
    throw ProgramEnd{};
}

namespace {
int run_program_frame(const ProgramInfo& program, const std::function<void()>& body) {
    g_program = &program;
    auto& host = host::current();
    if (host.dos_version < host::DosVersion{2, 0}) return 0;
    if (host.dos_version < host::DosVersion{2, 10}) return startup_failure(messages::requires_dos);
    try {
        run_start_steps();
    } catch (...) {
        return startup_failure(messages::initialization_error);
    }

    set_error_code(0);
    set_trap_hook(nullptr);
    try {
        body();
        set_error_code(0);  // running past the last statement ends like end_program
    } catch (...) {
        report_current_exception(std::current_exception());
    }
    return run_program_end();
}

// The start-up layer's report of memory that ran out, written piece by piece: it must not need
// memory itself. Where standard output is the console, it goes onto the display, as printed
// text does (a headless display, whose dump then holds it, or the terminal). Else, and where
// drawing it finds no memory, it goes straight to standard output.
void write_no_memory_report() {
    const std::string_view pieces[] = {
        crlf, messages::startup_layer_prefix,  messages::memory_ran_out.number,
        crlf, messages::memory_ran_out.reason, crlf};
    if (host::Host* host = host::current_or_null();
        host && host->display && !host->stdout_redirected) {
        try {
            for (std::string_view piece : pieces) dos_write(piece);
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    for (std::string_view piece : pieces) host::write_to_standard_output(piece);
}

// Memory ran out where no service has a failure of its own for it (at start, or later): the
// start-up layer's failure, never an abort.
int no_memory_left() {
    write_no_memory_report();
    return startup_layer_exit_status;
}

// The C++ runtime ends here when memory runs out where no exception can carry it or nothing
// catches it: in its own start before main, in the start of the host, or at a throw that finds
// no memory for the exception. That is the start-up layer's failure too. An exception of any
// other kind that nothing catches is a fault of the program, and aborts as ever.
[[noreturn]] void end_without_exception() {
    if (std::exception_ptr failure = std::current_exception()) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::bad_alloc&) {
            host::end_process_at_once(no_memory_left());
        } catch (...) {
        }
        std::abort();
    }
    host::end_process_at_once(no_memory_left());
}

// Before every other constructor, the C++ runtime's own among them: they may already find no
// memory.
__attribute__((constructor(101))) void end_without_exception_as_the_startup_layer() {
    std::set_terminate(end_without_exception);
}
}  // namespace

int run_program(const ProgramInfo& program, const std::function<void()>& body) {
    try {
        return run_program_frame(program, body);
    } catch (const std::bad_alloc&) {
        return no_memory_left();  // the exit actions after it still give the terminal back
    }
}

}  // namespace pw
