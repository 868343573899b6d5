/*
 * Turns error numbers into advice for the user: explain_error takes the run-time numbers of
 * pwboot, explain_system_error the errno values of system calls. Both are lookups with a default,
 * so an unlisted number still gives a text. The texts carry no final full stop or line end. The
 * context matters to some of pwboot's numbers only: the directory is named in the text, and the
 * screen size decides between two causes of error 5.
 */
#include "deploy/report_codes.h"

#include <cerrno>
#include <cstring>

namespace deploy {

namespace {
// The run-time error numbers that the file services and the screens give pwboot.
constexpr int illegal_function_call = 5;
constexpr int out_of_memory = 7;
constexpr int out_of_string_space = 14;
constexpr int device_io_error = 57;
constexpr int disk_full = 61;
constexpr int too_many_files = 67;
constexpr int permission_denied = 70;  // the disk is write-protected
constexpr int disk_not_ready = 71;
constexpr int path_file_access_error = 75;
}  // namespace

// One short dimension is enough: 32 by 23 passes, 80 by 22 does not. The sizes default to 0, which
// counts as too small, so they must be filled in before error 5 is explained.
bool screen_too_small(const ReportContext& context) {
    return context.screen_columns < least_screen_columns || context.screen_rows < least_screen_rows;
}

std::string explain_error(int code, const ReportContext& context) {
    const std::string& where = context.directory;
    switch (code) {
        // This is the write-protected medium, whatever the name suggests; missing rights in the
        // directory arrive as path_file_access_error.
        case permission_denied:
            return "the medium or its mount is read-only: mount it read-write (mount -o "
                   "remount,rw), or slide the card's lock switch off";
        case path_file_access_error:
            return "no permission to write in " + where +
                   ", or a PWTEMP.BAT there is not yours, read-only, a link or a directory: run "
                   "pwdeploy as the owner of the files (or as root), or remove that PWTEMP.BAT";
        case disk_full:
            return "the medium is full (a quota or ulimit -f counts too): make room on it";
        case device_io_error:
            return "the medium failed to read or write (an I/O error): check its connection, "
                   "then its file system with fsck.fat -n";
        // The number alone does not tell these causes apart, so the text lists them.
        case too_many_files:
            return "no new file could be made in " + where +
                   ": its directory is full (a FAT root directory holds 512 entries), the "
                   "medium is full, or too many files are open; remove files you do not need";
        case disk_not_ready:
            return where +
                   " went away while pwboot ran (unmounted or unplugged): mount the "
                   "medium again";
        // The screen is looked at first; the overlong line is named only when the terminal is
        // large enough.
        case illegal_function_call:
            if (screen_too_small(context))
                return "the terminal is too small: pwboot needs at least 80 columns and 23 rows "
                       "(stty size shows rows and columns)";
            return "a line of the boot file is longer than 32767 characters: shorten it";
        case out_of_memory:
        case out_of_string_space:
            return "pwboot ran out of memory: close other programs, or raise ulimit -v";
        default:
            return "pwboot stopped with error " + std::to_string(code) +
                   " (man pwdeploy lists what the errors mean)";
    }
}

std::string explain_system_error(int error) {
    // Copied at once, because a later strerror call may overwrite the buffer it returns.
    std::string text = std::strerror(error);
    switch (error) {
        case EROFS:
            return text + ": the medium or its mount is read-only; mount it read-write";
        // A quota and a file size limit are answered like a full disk, as in the text for
        // disk_full.
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return text + ": the medium is full; make room on it";
        case EACCES:
        case EPERM:
            return text + ": run pwdeploy as the owner of the files (or as root)";
        case EIO:
            return text + ": check the medium's connection, then its file system with fsck.fat -n";
        // The system's own text already describes the error, so it stands without advice.
        default:
            return text;
    }
}

}  // namespace deploy
