// The error codes of the file services for what DOS reports: the conditions of its
// critical-error interrupt, and the refusals that only the extended error tells apart.
#pragma once

#include "host/files/file_system.h"

namespace pw {

// The code raised at once for a critical condition, on a disk or on a character device (which
// only the in-memory file system has: a drive on a host directory holds files alone).
int critical_error_code(host::CriticalError condition, bool character_device);

// DOS answers "access denied" for a denied access, a sharing or lock violation and a full
// directory alike.
bool is_access_denied(host::DosError error);

// DOS 3 and later can tell a sharing or lock violation (and a full directory) from other
// denied accesses; earlier versions report only "access denied".
bool dos_tells_denials_apart();

// A denied access: 70 "Permission denied" for a sharing or lock violation, else 75
// "Path/File access error".
int access_denied_code(host::DosError error);

// A read or write that DOS refused: 57 on a character device, else as a denied access.
int refused_transfer_code(host::DosError error, bool character_device);

}  // namespace pw
