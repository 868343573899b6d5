// Attaching the drives to the host: the real file system on the host's directories.
#pragma once

namespace host {

struct Host;

// Sets up the drives that PW_DRIVE_x and PW_CWD describe. Throws SettingError.
void attach_file_system(Host& host);

}  // namespace host
