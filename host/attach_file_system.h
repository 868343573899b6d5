// Attaching the drives to the host: the real file system on the host's directories that
// PW_DRIVE_A to PW_DRIVE_Z and PW_CWD describe.
#pragma once

#include <memory>
#include <string>

namespace host {

struct Host;
class Settings;
class HostFileSystem;

// Sets up the drives that PW_DRIVE_x and PW_CWD describe. Throws SettingError.
void attach_file_system(Host& host, const Settings& settings);

// The drives of PW_DRIVE_A to PW_DRIVE_Z and the current directory of PW_CWD; C: is
// `working_directory` unless PW_DRIVE_C is set. Throws SettingError.
std::unique_ptr<HostFileSystem> make_host_file_system(const Settings& settings,
                                                      const std::string& working_directory);

}  // namespace host
