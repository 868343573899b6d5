// DOS drives and files on the host's directories.
#pragma once

namespace host {

struct Host;

class FileSystem {
public:
    virtual ~FileSystem() = default;
};

// Sets up the drives that PW_DRIVE_x and PW_CWD describe. Throws SettingError.
void attach_file_system(Host& host);

}  // namespace host
