#include "runtime/detail/file_conditions.h"

#include "host/host.h"
#include "runtime/errors.h"

namespace pw {

namespace {
constexpr host::DosVersion first_with_extended_error{3, 0};
}  // namespace

int critical_error_code(host::CriticalError condition, bool character_device) {
    using host::CriticalError;
    switch (condition) {
        case CriticalError::sharing_violation:
        case CriticalError::lock_violation:
        case CriticalError::write_protected:
            return error::permission_denied;
        case CriticalError::unit_not_recognised:
            return error::device_unavailable;
        case CriticalError::out_of_paper:
            return error::out_of_paper;
        case CriticalError::write_fault:
            return error::device_fault;
        case CriticalError::drive_not_ready:
            // The same condition has two numbers: a character device that is not ready timed out,
            // while a drive reports that its disk is not ready.
            return character_device ? error::device_timeout : error::disk_not_ready;
        case CriticalError::media_not_recognised:
            return character_device ? error::device_io_error : error::disk_media_error;
        // These have no number of their own and share the device I/O error below.
        case CriticalError::none:
        case CriticalError::data_error:
        case CriticalError::general_failure:
            break;
    }
    return error::device_io_error;
}

bool is_access_denied(host::DosError error) {
    using host::DosError;
    return error == DosError::access_denied || error == DosError::sharing_violation ||
           error == DosError::lock_violation || error == DosError::no_directory_entry;
}

bool dos_tells_denials_apart() {
    // Version 3.0 itself counts: 2.11 gives false, 3.0 and 3.30 give true.
    return host::current().dos_version >= first_with_extended_error;
}

int access_denied_code(host::DosError error) {
    bool violation =
        error == host::DosError::sharing_violation || error == host::DosError::lock_violation;
    // A sharing violation gives permission denied from DOS 3.0 on and path/file access error
    // before it. Plain access denied gives the latter under either version.
    return violation && dos_tells_denials_apart() ? error::permission_denied
                                                  : error::path_file_access_error;
}

int refused_transfer_code(host::DosError error, bool character_device) {
    if (character_device) return error::device_io_error;
    // A cut that finds the disk full: as a write that stops short.
    if (error == host::DosError::disk_full) return error::disk_full;
    return access_denied_code(error);
}

}  // namespace pw
