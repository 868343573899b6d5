// FileSystem is the interface through which the runtime's file services reach DOS's drives
// and files; it is abstract so that tests can replace it with MemoryFileSystem, and the real
// one is HostFileSystem, the drives on the host's directories. It is a handle-based set of
// calls shaped like the DOS functions they stand for. Each call returns its failure as a
// value; the runtime decides the code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// What DOS returns for a refused call, as its extended error (function 59h) names it. The
// sharing, lock and directory-entry errors are returned as "access denied" by the call
// itself; only DOS 3 and later can tell them apart.
enum class DosError : std::uint8_t {
    none,
    file_not_found,       // 02h
    path_not_found,       // 03h
    too_many_open_files,  // 04h
    access_denied,        // 05h
    invalid_drive,        // 0Fh
    sharing_violation,    // 20h
    lock_violation,       // 21h
    disk_full,            // 27h: no room on the disk, found by a write made late (a close)
    no_directory_entry,   // 52h: the directory is full
    other,
};

// What DOS reports through its critical-error interrupt (24h); the call is abandoned.
enum class CriticalError : std::uint8_t {
    none,
    write_protected,
    unit_not_recognised,
    drive_not_ready,
    media_not_recognised,
    sharing_violation,
    lock_violation,
    out_of_paper,
    write_fault,
    data_error,
    general_failure,
};

struct FileFailure {
    DosError error = DosError::none;
    CriticalError critical = CriticalError::none;

    static constexpr FileFailure dos(DosError e) { return {e, CriticalError::none}; }
    static constexpr FileFailure interrupt(CriticalError c) { return {DosError::none, c}; }
    constexpr bool ok() const { return error == DosError::none && critical == CriticalError::none; }
    friend bool operator==(const FileFailure&, const FileFailure&) = default;
};

template <typename T>
struct FileResult {
    T value{};
    FileFailure failure;
    bool ok() const { return failure.ok(); }
};

using FileHandle = int;

enum class OpenAccess : std::uint8_t { read_only, write_only };

// Which file a handle refers to: every name that leads to one file gives one identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t node = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct DeviceInfo {
    bool character_device = false;  // else a file on a disk (block device)
    FileIdentity file;              // of a file on a disk
};

// The DOS file calls the services use. Names are full DOS names as the runtime normalized
// them ("C:\GAMES\PWTEMP.BAT"); backslash and slash both separate components.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // 3Dh: opens an existing file.
    virtual FileResult<FileHandle> open(std::string_view dos_name, OpenAccess access) = 0;
    // 3Ch: creates the file with normal attributes, or cuts an existing one to empty.
    virtual FileResult<FileHandle> create(std::string_view dos_name) = 0;
    // 3Fh: reads up to `size` bytes; 0 bytes read is the end of the file.
    virtual FileResult<std::size_t> read(FileHandle handle, char* buffer, std::size_t size) = 0;
    // 40h: writes the bytes; fewer bytes written than asked is a full disk.
    virtual FileResult<std::size_t> write(FileHandle handle, std::string_view bytes) = 0;
    // 40h with 0 bytes: cuts the file at its current position.
    virtual FileFailure truncate(FileHandle handle) = 0;
    // 3Eh. The handle is released whatever it reports.
    virtual FileFailure close(FileHandle handle) = 0;
    // 44h, function 0: device information, and which file the handle is.
    virtual FileResult<DeviceInfo> device_info(FileHandle handle) = 0;
    // 44h, function 1: switches a character device to raw mode (no byte is translated).
    virtual FileFailure set_raw_mode(FileHandle handle) = 0;

    // 19h: the current drive letter, 'A' to 'Z'.
    virtual char current_drive() = 0;
    // 47h: the current directory of the drive without drive and leading backslash ("" for
    // the root, "GAMES" for C:\GAMES); invalid_drive for a drive that does not exist.
    virtual FileResult<std::string> current_directory(char drive) = 0;
};

}  // namespace host
