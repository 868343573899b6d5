// Run-time failures: every service reports a failure by raising its error code and never
// returns to its caller. The raise is a C++ exception that unwinds to the program frame, or
// to the error trapping of a program that armed a handler.
//
// Exceptions that carry control: the services move the program on by unwinding, not only to
// report errors. UntrappedFailure (a run-time failure on its way to the program frame),
// ProgramEnd (end_program, runtime/program.h) and the error trapping's own TrappedFailure,
// ResumeSignal and LocalReturn (runtime/trap.cc) are such signals, and none derives from
// std::exception. A catch-all (catch (...)) must let them pass, rethrowing what it does not handle
// itself, or a failure, an end or a resume stops halfway; only the start's, which turns
// whatever a start step throws into "Error during run-time initialization", takes them all.
#pragma once

#include <cstdint>
#include <exception>

namespace pw {

// Codes 1 to 255 are trappable; the fatal failures carry codes above that range.
namespace error {
inline constexpr int return_without_gosub = 3;
inline constexpr int syntax_error = 2;
inline constexpr int out_of_data = 4;
inline constexpr int illegal_function_call = 5;
inline constexpr int overflow = 6;
inline constexpr int out_of_memory = 7;
inline constexpr int division_by_zero = 11;
inline constexpr int type_mismatch = 13;
inline constexpr int no_resume = 19;
inline constexpr int resume_without_error = 20;
inline constexpr int device_timeout = 24;
inline constexpr int device_fault = 25;
inline constexpr int out_of_paper = 27;
inline constexpr int bad_file_name_or_number = 52;
inline constexpr int file_not_found = 53;
inline constexpr int bad_file_mode = 54;
inline constexpr int file_already_open = 55;
inline constexpr int device_io_error = 57;
inline constexpr int disk_full = 61;
inline constexpr int input_past_end = 62;
inline constexpr int bad_file_name = 64;
inline constexpr int too_many_files = 67;
inline constexpr int device_unavailable = 68;
inline constexpr int permission_denied = 70;
inline constexpr int disk_not_ready = 71;
inline constexpr int disk_media_error = 72;
inline constexpr int advanced_feature_unavailable = 73;
inline constexpr int path_file_access_error = 75;
inline constexpr int path_not_found = 76;

// Fatal failures: never trapped.
inline constexpr int string_space_corrupt = 256;
inline constexpr int error_in_exe_file = 257;
inline constexpr int stop = 258;
inline constexpr int out_of_stack_space = 259;
inline constexpr int no_line_number = 260;

inline constexpr bool is_trappable(int code) {
    return code >= 1 && code <= 255;
}
}  // namespace error

// The place in the source of a call, filled in by the compiler where the call stands (what
// std::source_location gives, which the clang of the fuzz build cannot compile).
struct SourcePlace {
    const char* file = "";
    unsigned line = 0;
    static constexpr SourcePlace here(const char* file = __builtin_FILE(),
                                      unsigned line = __builtin_LINE()) {
        return SourcePlace{file, line};
    }
};

// Where a failed service call would have returned, shown as SSSS:OOOO in the error report.
// It is derived from the place in the source that raised the failure, so one failing call
// always reports the same address.
struct FailurePoint {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    static FailurePoint from(const SourcePlace& where);
};

// The failure record: the last failure raised.
struct Failure {
    int code = 0;
    FailurePoint point;
    int line = 0;  // line number of the failed statement, for programs with a statement table
};

// What a raise that no handler takes throws: it unwinds to the program frame, which prints
// the default error report and ends the program.
struct UntrappedFailure {
    Failure failure;
};

// Raises a run-time failure: records it, runs the failure steps, offers it to the trap hook
// and otherwise throws UntrappedFailure. Does not return.
[[noreturn]] void raise_error(int code, SourcePlace where = SourcePlace::here());

// The error code of the failure record: 0 at start, after end_program and after a resume.
int error_code_value();
void set_error_code(int code);

// The error trapping plugs in here. `offer` either takes the failure (it does not return:
// it unwinds to the handler) or returns to decline it.
class TrapHook {
  public:
    virtual ~TrapHook() = default;
    virtual void offer(const Failure& failure) = 0;
};
void set_trap_hook(TrapHook* hook);
TrapHook* trap_hook();

// The statement table (the resumable statements of runtime/trap.h) plugs in here: `line_now`
// gives the line number of the statement running now (0 where statements carry none). Every
// failure records it, whether or not a handler is armed.
void set_statement_line_source(int (*line_now)());

}  // namespace pw
