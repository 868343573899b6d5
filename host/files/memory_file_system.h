// An in-memory backend of the DOS file calls for tests: drives, directories and files held
// in maps, a count of every call, and failures injected at any call.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/files/dos_names.h"
#include "host/files/file_system.h"

namespace host {

enum class FileCall : std::uint8_t {
    open,
    create,
    read,
    write,
    truncate,
    close,
    device_info,
    set_raw_mode,
};
inline constexpr std::size_t file_call_kinds = 8;

enum class FileKind : std::uint8_t {
    normal,
    read_only,         // refuses being opened for writing or created again
    character_device,  // reads and writes go through without a 1Ah end
};

class MemoryFileSystem final : public FileSystem {
  public:
    // Drive C: with an empty root, current drive C:, current directory the root.
    MemoryFileSystem();

    void add_drive(char letter);
    void set_disk_present(char letter, bool present);     // no disk: drive not ready
    void set_write_protected(char letter, bool protect);  // writes give the critical error
    void add_directory(std::string_view dos_name);        // with its parents
    void put_file(std::string_view dos_name, std::string bytes,
                  FileKind kind = FileKind::normal);  // with its directories
    // A second name of the file `existing` (a link to it): both open the one file.
    void add_link(std::string_view dos_name, std::string_view existing);
    std::optional<std::string> contents(std::string_view dos_name) const;
    void set_current(char drive, std::string directory);

    // The nth call of that kind from now fails with `failure` and does nothing else (a failed
    // close still releases the handle, as a host's close does).
    void fail_call(FileCall call, FileFailure failure, int nth = 1);
    // The nth write from now writes only the first `bytes_written` bytes.
    void shorten_write(std::size_t bytes_written, int nth = 1);

    int calls(FileCall call) const { return calls_[static_cast<std::size_t>(call)]; }
    // The size asked of each read and write call, in order.
    const std::vector<std::size_t>& read_sizes() const { return read_sizes_; }
    const std::vector<std::size_t>& write_sizes() const { return write_sizes_; }
    int open_handles() const { return static_cast<int>(handles_.size()); }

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
    struct Drive {
        bool exists = false;
        bool disk_present = true;
        bool write_protected = false;
    };
    struct File {
        std::string bytes;
        FileKind kind = FileKind::normal;
        std::uint64_t node = 0;  // its identity
    };
    struct Handle {
        std::string key;
        std::size_t position = 0;
        bool writing = false;
    };
    struct Fault {
        FileCall call;
        int remaining;
        FileFailure failure;
        std::optional<std::size_t> bytes_written;
    };

    static std::string key_of(std::string_view dos_name);
    // The key of the file a name leads to: its own, or that of the file it is a link to.
    std::string file_key_of(std::string_view dos_name) const;
    File& new_file(const std::string& key);
    // The failure for a name whose directory or drive is missing; ok when the directory is
    // there.
    FileFailure check_directory(const std::string& key) const;
    const Fault* take_fault(FileCall call);
    Handle* find(FileHandle handle);

    std::array<Drive, drive_count> drives_{};
    std::set<std::string> directories_;
    std::map<std::string, File> files_;
    std::map<std::string, std::string> links_;  // name -> the file's own name
    std::uint64_t next_node_ = 1;
    std::map<FileHandle, Handle> handles_;
    FileHandle next_handle_ = 5;  // 0 to 4 are the standard handles
    char current_drive_ = 'C';
    std::string current_directory_;
    std::vector<Fault> faults_;
    Fault fired_{};
    std::array<int, file_call_kinds> calls_{};
    std::vector<std::size_t> read_sizes_;
    std::vector<std::size_t> write_sizes_;
};

}  // namespace host
