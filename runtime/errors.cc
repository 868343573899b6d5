/*
 * Turns an error code into a Failure, keeps it as the last one and leaves by unwinding. The trap
 * hook and the line source are optional, each null until set. The reported address comes from the
 * source file's name and line, not from a machine address.
 */
#include "runtime/errors.h"

#include <string_view>

#include "runtime/detail/program_steps.h"

namespace pw {

namespace {
Failure g_last_failure;
TrapHook* g_trap_hook = nullptr;
int (*g_statement_line)() = nullptr;

// FNV-1a over the file's base name: stable across checkouts and build directories.
std::uint16_t hash_file_name(std::string_view path) {
    auto slash = path.find_last_of('/');
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : path) {
        hash ^= c;
        hash *= 16777619u;
    }
    // Folds the high half into the low one, so all 32 bits affect the 16 kept.
    return static_cast<std::uint16_t>(hash ^ (hash >> 16));
}
}  // namespace

FailurePoint FailurePoint::from(const SourcePlace& where) {
    return FailurePoint{hash_file_name(where.file), static_cast<std::uint16_t>(where.line)};
}

int error_code_value() {
    return g_last_failure.code;
}
void set_error_code(int code) {
    g_last_failure.code = code;
}

void set_trap_hook(TrapHook* hook) {
    g_trap_hook = hook;
}
TrapHook* trap_hook() {
    return g_trap_hook;
}

void set_statement_line_source(int (*line_now)()) {
    g_statement_line = line_now;
}

void raise_error(int code, SourcePlace where) {
    Failure failure;
    failure.code = code;
    failure.point = FailurePoint::from(where);
    failure.line = g_statement_line ? g_statement_line() : 0;
    g_last_failure = failure;

    run_failure_steps();

    // A fatal code such as 256 is never offered; an offer that returns was declined, and the throw
    // follows.
    if (error::is_trappable(code) && g_trap_hook) g_trap_hook->offer(failure);
    throw UntrappedFailure{failure};
}

}  // namespace pw
