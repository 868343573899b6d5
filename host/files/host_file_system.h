// The real backend of the DOS file calls: drive letters mapped onto host directories. Every
// name stays on its drive: it is walked beneath a descriptor of the drive's directory, opened
// once at start, each component matched without regard to case and each link followed only as
// far as its target stays on the drive and the link rule (path_walk.h) lets it through. Only
// regular files and directories are files and directories of a drive.
//
// A file opened for output is the program's own and whole: its bytes go to a replacement file
// beside it (replacement_file.h), which its close puts on the medium and renames over the name,
// once the name is found to hold what it held at the open and that still passes the checks of
// an output open (a rename alone cannot tell the entry it replaces from the one the open
// found). It begins empty: the old bytes stay under the name until the close and are then
// replaced by what was written (the runtime cuts every output file to empty at its first
// write-out anyway); a handle closed with nothing written or cut leaves the old file as it was.
// A new file gets the read bits of every file open for reading at the time (what it is copied
// from) and of the file it replaces, at most 0644, and its owner's write bit; its group is that
// of what it copies (or replaces), and where the files it copies differ, it has no group bits.
#pragma once

#include <sys/stat.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/files/dos_names.h"
#include "host/files/file_system.h"
#include "host/files/path_walk.h"
#include "host/files/replacement_file.h"
#include "host/system_calls.h"

namespace host {

// The host directory of each drive letter; a letter without one is a drive that does not
// exist.
using DriveTable = std::array<std::optional<std::string>, drive_count>;

// The host name of one component of a DOS name: bytes 128 to 255 (code page 437) become
// their characters in UTF-8, every other byte stays.
std::string host_component_name(std::string_view dos_component);

// The DOS condition of a failed host call. `on_last_component` tells a missing file from a
// missing directory on the way to it. A full disk means no room for the file's directory
// entry; a write (a short write) and a close (disk full) tell it apart themselves.
FileFailure failure_from_errno(int error_number, bool on_last_component = true);

class HostFileSystem final : public FileSystem {
  public:
    // `directory` is the current directory of `drive` in DOS form ("GAMES\TOOLS", "" for the
    // root); the other drives stand at their roots. Each drive's host directory is opened
    // here, a link to it followed now and never again; one that cannot be opened is a drive
    // with no disk in it, tried again at each use, and one whose directory is removed while
    // the program runs has no disk from then on.
    HostFileSystem(DriveTable drives, char drive, std::string directory);
    ~HostFileSystem() override;
    HostFileSystem(const HostFileSystem&) = delete;
    HostFileSystem& operator=(const HostFileSystem&) = delete;

    // Whether the drive's host directory is open.
    bool drive_ready(char drive);
    // Whether the DOS name is a directory of its drive.
    bool is_directory(std::string_view dos_name);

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
    struct Output;
    struct OutputPlace;
    // Made by value-initialization (emplace()), which zeroes info and info_known.
    struct Drive {
        std::string path;
        Descriptor directory;
        struct stat info;  // of the directory, as it was last looked at
        bool info_known;
    };
    // What a file open for reading gives a copy of it: its permission bits and group.
    struct CopiedFrom {
        mode_t mode;
        gid_t group;
    };
    struct OpenFile {
        bool write_protected = false;  // opened for writing on a read-only file system
        FileIdentity identity;
        std::optional<CopiedFrom> copied_from;  // a file open for reading
        std::unique_ptr<Output> output;         // a file opened for output: what replaces it
    };

    // The descriptor of the drive's directory, -1 when it has none (no disk in the drive).
    int drive_directory(int index);
    // The drive of the DOS name, whose directory it opens, and its host path beneath it.
    FileFailure locate(std::string_view dos_name, int& drive, std::string& path);
    FileResult<FileHandle> add_open_file(Descriptor fd, OpenFile file);
    // A walk beneath the drive's directory, which locate or drive_directory has just opened.
    PathWalk walk_on(int drive) const;
    FileResult<FileHandle> open_for_reading(int drive, const std::string& path);
    // 3Dh for writing (`creating` false) and 3Ch.
    FileResult<FileHandle> open_for_output(int drive, std::string path, bool creating);
    // What the name of an output open holds now.
    FileFailure look_at_output(int drive, const std::string& path, OutputPlace& place);
    // Puts what was written in place of the name, at the close.
    FileFailure commit(Output& output);
    // The mode and group of a new file that replaces `replaced` (nullptr: none).
    FinalAttributes new_file_attributes(const struct stat* replaced) const;

    std::array<std::optional<Drive>, drive_count> drives_;
    // The drives whose directory was removed while the program ran.
    std::array<bool, drive_count> gone_{};
    char current_drive_;
    std::string current_directory_;
    std::map<FileHandle, OpenFile> open_files_;
};

}  // namespace host
