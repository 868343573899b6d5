// The real backend of the DOS file calls: drive letters mapped onto host directories.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/files/file_system.h"

namespace host {

inline constexpr int drive_count = 26;  // A: to Z:

// The host directory of each drive letter; a letter without one is a drive that does not
// exist.
using DriveTable = std::array<std::optional<std::string>, drive_count>;

// The host name of one component of a DOS name: bytes 128 to 255 (code page 437) become
// their characters in UTF-8, every other byte stays.
std::string host_component_name(std::string_view dos_component);

// The DOS condition of a failed host call. `on_last_component` tells a missing file from a
// missing directory on the way to it. A full disk is a short write for a write; for any other
// call it means no room for the file's directory entry.
FileFailure failure_from_errno(int error_number, bool on_last_component = true);

// Where a DOS name lies on the host.
struct HostPath {
    FileFailure failure;  // file_not_found: the directories exist, the file does not
    std::string path;     // the host path (of the name to create when the file is missing)
};

class HostFileSystem final : public FileSystem {
  public:
    // `directory` is the current directory of `drive` in DOS form ("GAMES\TOOLS", "" for the
    // root); the other drives stand at their roots.
    HostFileSystem(DriveTable drives, char drive, std::string directory);
    ~HostFileSystem() override;

    // Each component looked up without regard to the case of a to z: an exact match first,
    // else the first match in byte order.
    HostPath resolve(std::string_view dos_name) const;

    FileResult<FileHandle> open(std::string_view dos_name, OpenAccess access) override;
    FileResult<FileHandle> create(std::string_view dos_name) override;
    FileResult<std::size_t> read(FileHandle handle, char* buffer, std::size_t size) override;
    FileResult<std::size_t> write(FileHandle handle, std::string_view bytes) override;
    FileFailure truncate(FileHandle handle) override;
    FileFailure close(FileHandle handle) override;
    FileResult<DeviceInfo> device_info(FileHandle handle) override;
    FileFailure set_raw_mode(FileHandle handle) override;
    char current_drive() override { return current_drive_; }
    FileResult<std::string> current_directory(char drive) override;

  private:
    struct OpenFile {
        bool write_protected = false;  // opened for writing on a read-only file system
    };

    FileResult<FileHandle> remember(int fd, bool write_protected);

    DriveTable drives_;
    char current_drive_;
    std::string current_directory_;
    std::map<FileHandle, OpenFile> open_files_;
};

using SettingLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The drives of PW_DRIVE_A to PW_DRIVE_Z and the current directory of PW_CWD; C: is
// `working_directory` unless PW_DRIVE_C is set. Throws SettingError.
std::unique_ptr<HostFileSystem> make_host_file_system(const SettingLookup& lookup,
                                                      const std::string& working_directory);

}  // namespace host
