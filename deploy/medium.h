// A medium that holds a DOS installation: a directory of Linux, or a disk image (or a block
// device) reached through mtools. pwboot runs on a directory of Linux either way; the medium
// reads the boot directory's files and makes each step of the install on it.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace deploy {

struct FileOnMedium {
    std::string name;  // as it stands on the medium, in its own case
    std::string bytes;
};

// The descriptor number in pwboot of a directory handed on to it.
inline constexpr int pwboot_drive_descriptor = 3;

// Where pwboot runs: the host directory that is its drive C:, and where its PWTEMP.BAT lands.
struct PwbootDrive {
    std::string directory;  // PW_DRIVE_C
    // A descriptor that pwboot must have as pwboot_drive_descriptor for the name, or -1.
    int descriptor = -1;
};

class Medium {
  public:
    virtual ~Medium() = default;

    // The boot directory as the user knows it, for what pwdeploy says.
    virtual std::string where() const = 0;
    // A file of the boot directory, the same way: /mnt/dos/AUTOEXEC.BAT, disk.img:\AUTOEXEC.BAT.
    virtual std::string shown(const std::string& name) const = 0;
    // The names in the boot directory.
    virtual std::vector<std::string> names() = 0;
    // The boot file; nothing when the boot directory has none. Fails when there is one that
    // cannot be read, or that pwdeploy may not replace.
    virtual std::optional<FileOnMedium> read_boot_file() = 0;
    // The directory that pwboot works in, the boot file in it. `scratch` is a private
    // directory of pwdeploy's, which lives as long as the run.
    virtual PwbootDrive pwboot_drive(const std::string& scratch,
                                     const std::optional<FileOnMedium>& boot_file) = 0;
    // The PWTEMP.BAT that pwboot wrote; fails when it is missing or not the user's own.
    virtual FileOnMedium read_result() = 0;

    // The install's steps, each whole or not at all, and on the medium when it returns.
    // A new file under a name that nothing has; false when something has it meanwhile.
    virtual bool add_file(const std::string& name, std::string_view bytes,
                          const struct stat* mode_from) = 0;
    // A file put in place of the name's old one, if any.
    virtual void replace_file(const std::string& name, std::string_view bytes,
                              const struct stat* mode_from) = 0;
    // Fails when the boot file is no longer the one that was read.
    virtual void check_unchanged(const std::optional<FileOnMedium>& boot_file) = 0;
    // Takes pwboot's PWTEMP.BAT away, where it is on the medium; fails when it cannot.
    virtual void remove_result() = 0;

    // The boot file's status, for the mode of the files that take its place.
    virtual const struct stat* boot_file_status() const = 0;
};

}  // namespace deploy
