// What failures mean on Linux: the error number of pwboot's "Unexpected error number N" as the
// condition of the medium, the terminal or the boot file that gives it, and what to do; and the
// same for the system calls of pwdeploy's own.
#pragma once

#include <string>

namespace deploy {

// The least that pwboot's screens need; on a smaller one it stops with error 5 before its
// question. Narrower than 80 columns, its screens come out garbled.
inline constexpr int least_screen_columns = 32;
inline constexpr int least_screen_rows = 23;
inline constexpr int screen_columns = 80;

struct ReportContext {
    std::string directory;  // the boot directory as the user knows it
    int screen_columns = 0;
    int screen_rows = 0;
};

bool screen_too_small(const ReportContext& context);

// The cause and the fix, for the line on standard error: "the medium or its mount is
// read-only: mount it read-write ...".
std::string explain_error(int code, const ReportContext& context);

// The same for a system call of pwdeploy's own that failed with the errno: its text, then what
// it means and what to do where that is known ("Read-only file system: mount it read-write").
std::string explain_system_error(int error);

}  // namespace deploy
