#include "host/files/host_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/character_types.h"
#include "host/cp437.h"
#include "host/utf8.h"

namespace host {

namespace {
// At most: what a new file copies or replaces, and the umask, may take more away.
constexpr mode_t created_file_mode = 0644;
constexpr mode_t read_bits = S_IRUSR | S_IRGRP | S_IROTH;
// A name whose entry changed between its walk and its open is walked again, this often at most.
constexpr int raced_open_attempts = 8;
// Every open of a drive's file: a FIFO or a device swapped in after its entry was looked at
// must not make the open wait, nor a link make it leave the directory it was found in.
constexpr int entry_open_flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

constexpr FileFailure access_denied = FileFailure::dos(DosError::access_denied);
constexpr FileFailure file_not_found = FileFailure::dos(DosError::file_not_found);
constexpr FileFailure path_not_found = FileFailure::dos(DosError::path_not_found);
constexpr FileFailure drive_not_ready = FileFailure::interrupt(CriticalError::drive_not_ready);
constexpr FileFailure write_protected = FileFailure::interrupt(CriticalError::write_protected);

// The DOS condition of a walk that failed. A name that leads off the drive (or round a loop of
// links) is, for reading, a file or path that does not exist, and, for writing, one that may
// not be written.
FileFailure walk_failure(int error_number, bool writing, bool on_last_component) {
    if (error_number == EXDEV || error_number == ELOOP || error_number == ENAMETOOLONG) {
        if (writing) return access_denied;
        return on_last_component ? file_not_found : path_not_found;
    }
    return failure_from_errno(error_number, on_last_component);
}

// The file an output open may change is the program's own: it has one name only (through a
// second name, the boot file say, it would change while it is read); its owner's write bit is
// set (else it is read-only, whoever runs the program); and in a sticky directory that others
// may write to, a shared place, it belongs to the user or to the directory's owner (the rule
// of fs.protected_regular, here for every open and not only for creating ones).
bool is_own_file(const struct stat& directory, const struct stat& file) {
    if (file.st_nlink > 1 || (file.st_mode & S_IWUSR) == 0) return false;
    return !is_shared_directory(directory) || file.st_uid == ::geteuid() ||
           file.st_uid == directory.st_uid;
}

FileIdentity identity_of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// The DOS condition of a failure found at a close or a cut: a disk found full now is disk
// full, as at a write.
FileFailure closing_failure(int error_number) {
    if (error_number == ENOSPC || error_number == EDQUOT || error_number == EFBIG)
        return FileFailure::dos(DosError::disk_full);
    return failure_from_errno(error_number);
}

// What the name of an output open held: to be found the same at its close.
struct Held {
    FileFailure failure;     // ok: a file of the program's own; file_not_found: no file
    FileIdentity directory;  // the directory that holds the name
    bool missing = true;     // nothing has the name, not even a link
    FileIdentity entry;      // the name's own entry (a link itself)
    FileIdentity file;       // the file it is or leads to
    friend bool operator==(const Held&, const Held&) = default;
};
}  // namespace

// Where an output open's name lies, and what it holds.
struct HostFileSystem::OutputPlace {
    Descriptor directory;  // holds the name
    std::string name;      // as it stands there, or as it is to be created
    Held held;
    struct stat file_info {};  // the file the name leads to, where held.failure is ok
    Descriptor file;           // that file, opened for writing (or only reading: write_protected)
    bool write_protected = false;
    bool changed = false;  // an entry changed while it was looked at
};

// A file opened for output: where it goes, what the name held then, and the new bytes.
struct HostFileSystem::Output {
    int drive = -1;
    std::string path;  // beneath the drive's directory
    Held held;
    FinalAttributes attributes;
    ReplacementFile file;
    // The file the name held, open until the close: a FAT driver numbers a file anew once the
    // kernel has let it go, and the close must find the same number under the name.
    Descriptor replaced;
    bool changed = false;  // created, written or cut: the close puts it in place
    bool no_room = false;  // the disk had no room even for the new file: nothing is written
};

std::string host_component_name(std::string_view dos_component) {
    std::string name;
    for (char c : dos_component) {
        auto code = static_cast<unsigned char>(c);
        if (is_ascii(code))
            name += c;
        else
            append_utf8(name, cp437_glyph(code));
    }
    return name;
}

FileFailure failure_from_errno(int error_number, bool on_last_component) {
    switch (error_number) {
        case ENOENT:
            return FileFailure::dos(on_last_component ? DosError::file_not_found
                                                      : DosError::path_not_found);
        case ENOTDIR:
            return FileFailure::dos(DosError::path_not_found);
        case EACCES:
        case EPERM:
        case EISDIR:
            return FileFailure::dos(DosError::access_denied);
        case EROFS:
            return FileFailure::interrupt(CriticalError::write_protected);
        case ENOSPC:
        case EDQUOT:
            return FileFailure::dos(DosError::no_directory_entry);
        case EFBIG:  // the file-size limit: no room for the file, as on a full disk
            return FileFailure::dos(DosError::disk_full);
        case EMFILE:
        case ENFILE:
            return FileFailure::dos(DosError::too_many_open_files);
        case EIO:
            return FileFailure::interrupt(CriticalError::general_failure);
        default:
            return FileFailure::dos(DosError::other);
    }
}

HostFileSystem::HostFileSystem(DriveTable drives, char drive, std::string directory)
    : current_drive_(ascii_upper(drive)), current_directory_(std::move(directory)) {
    for (int index = 0; index < drive_count; ++index) {
        if (!drives[index]) continue;
        drives_[index].emplace();
        drives_[index]->path = std::move(*drives[index]);
        drive_directory(index);
    }
}

HostFileSystem::~HostFileSystem() {
    // The replacement files of outputs never closed go with them.
    for (const auto& [handle, file] : open_files_)
        if (!file.output || file.output->no_room) sys::close(handle);
}

int HostFileSystem::drive_directory(int index) {
    if (index < 0 || !drives_[index]) return -1;
    Drive& drive = *drives_[index];
    if (gone_[index]) return -1;
    if (drive.directory.valid()) {
        drive.info_known = sys::fstat(drive.directory.get(), &drive.info) == 0;
        if (!drive.info_known || drive.info.st_nlink > 0) return drive.directory.get();
        // Removed while the program runs: its disk is out for good. The descriptor stays open
        // for the files that were opened on it.
        gone_[index] = true;
        return -1;
    }
    int fd = sys::open(drive.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = sys::open(drive.path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    drive.directory.reset(fd);
    drive.info_known = sys::fstat(fd, &drive.info) == 0;
    return fd;
}

PathWalk HostFileSystem::walk_on(int drive) const {
    const Drive& on = *drives_[drive];
    return PathWalk(on.directory.get(), WalkBounds::beneath_start,
                    on.info_known ? &on.info : nullptr);
}

bool HostFileSystem::drive_ready(char drive) {
    return drive_directory(drive_index(drive)) >= 0;
}

FileFailure HostFileSystem::locate(std::string_view dos_name, int& drive, std::string& path) {
    // DOS takes a name up to its first NUL byte. Cut here, before the components are checked:
    // the host cuts a path at the NUL too, so a ".." followed by a NUL would pass the check
    // and then name the directory above the drive's.
    dos_name = dos_name.substr(0, dos_name.find(null_byte));
    drive = drive_of(dos_name);
    if (drive < 0 || !drives_[drive]) return path_not_found;
    if (drive_directory(drive) < 0) return drive_not_ready;
    path.clear();
    for (std::string_view part : dos_path_components(dos_name.substr(2))) {
        if (part == "." || part == "..") return path_not_found;  // never above the drive's
        if (!path.empty()) path += '/';
        path += host_component_name(part);
    }
    return {};
}

bool HostFileSystem::is_directory(std::string_view dos_name) {
    int drive = -1;
    std::string path;
    if (!locate(dos_name, drive, path).ok()) return false;
    PathWalk walk = walk_on(drive);
    return walk.walk(path, NameMatch::any_case) == 0 && walk.follow() == 0 && walk.exists() &&
           S_ISDIR(walk.entry().st_mode);
}

FileResult<FileHandle> HostFileSystem::add_open_file(Descriptor fd, OpenFile file) {
    FileHandle handle = fd.release();
    open_files_[handle] = std::move(file);
    return {handle, {}};
}

FinalAttributes HostFileSystem::new_file_attributes(const struct stat* replaced) const {
    FinalAttributes attributes{created_file_mode, std::nullopt, process_creation_mask()};
    bool groups_differ = false;
    for (const auto& [handle, file] : open_files_) {
        if (!file.copied_from) continue;
        attributes.mode &= file.copied_from->mode;
        if (attributes.group && *attributes.group != file.copied_from->group) groups_differ = true;
        attributes.group = file.copied_from->group;
    }
    if (replaced) {
        attributes.mode &= replaced->st_mode;
        if (!attributes.group) attributes.group = replaced->st_gid;
    }
    attributes.mode &= read_bits;
    if (groups_differ) {
        attributes.mode &= ~static_cast<mode_t>(S_IRWXG);
        attributes.group.reset();
    }
    return attributes;
}

FileResult<FileHandle> HostFileSystem::open(std::string_view dos_name, OpenAccess access) {
    int drive = -1;
    std::string path;
    if (FileFailure failure = locate(dos_name, drive, path); !failure.ok()) return {-1, failure};
    if (access == OpenAccess::write_only) return open_for_output(drive, std::move(path), false);
    return open_for_reading(drive, path);
}

FileResult<FileHandle> HostFileSystem::create(std::string_view dos_name) {
    int drive = -1;
    std::string path;
    if (FileFailure failure = locate(dos_name, drive, path); !failure.ok()) return {-1, failure};
    return open_for_output(drive, std::move(path), true);
}

FileResult<FileHandle> HostFileSystem::open_for_reading(int drive, const std::string& path) {
    for (int attempt = 0; attempt < raced_open_attempts; ++attempt) {
        PathWalk walk = walk_on(drive);
        if (int error = walk.walk(path, NameMatch::any_case))
            return {-1, walk_failure(error, false, false)};
        if (int error = walk.follow()) return {-1, walk_failure(error, false, true)};
        if (!walk.exists()) return {-1, file_not_found};
        if (!S_ISREG(walk.entry().st_mode)) return {-1, access_denied};
        Descriptor fd(
            sys::openat(walk.directory(), walk.name().c_str(), O_RDONLY | entry_open_flags));
        if (!fd.valid()) {
            if (errno == ELOOP || errno == ENOENT) continue;  // the entry changed: walk again
            return {-1, errno == ENXIO ? access_denied : failure_from_errno(errno)};
        }
        struct stat info;
        if (sys::fstat(fd.get(), &info) != 0) return {-1, failure_from_errno(errno)};
        if (!same_file(info, walk.entry())) continue;
        if (!name_may_be_read(walk.directory_info(), info)) return {-1, access_denied};
        return add_open_file(std::move(fd), {false, identity_of(info),
                                             CopiedFrom{info.st_mode, info.st_gid}, nullptr});
    }
    return {-1, failure_from_errno(EAGAIN)};
}

FileFailure HostFileSystem::look_at_output(int drive, const std::string& path, OutputPlace& place) {
    PathWalk walk = walk_on(drive);
    if (int error = walk.walk(path, NameMatch::any_case)) return walk_failure(error, true, false);
    if (walk.name() == ".") return access_denied;  // the drive's own directory
    place.directory.reset(sys::duplicate(walk.directory()));
    if (!place.directory.valid()) return failure_from_errno(errno);
    place.name = walk.name();
    Held& held = place.held;
    held.directory = identity_of(walk.directory_info());
    held.missing = !walk.exists();
    if (walk.exists()) held.entry = identity_of(walk.entry());
    held.failure = [&]() -> FileFailure {
        if (int error = walk.follow()) return walk_failure(error, true, true);
        if (!walk.exists()) return file_not_found;
        if (!S_ISREG(walk.entry().st_mode)) return access_denied;
        const char* name = walk.name().c_str();
        place.file.reset(sys::openat(walk.directory(), name, O_WRONLY | entry_open_flags));
        if (!place.file.valid() && errno == EROFS) {
            // DOS opens a file on a write-protected disk for writing and fails at the first
            // write; the host refuses the open itself.
            place.file.reset(sys::openat(walk.directory(), name, O_RDONLY | entry_open_flags));
            place.write_protected = true;
        }
        if (!place.file.valid()) {
            place.changed = errno == ELOOP || errno == ENOENT;
            return errno == ENXIO || place.changed ? access_denied : failure_from_errno(errno);
        }
        if (sys::fstat(place.file.get(), &place.file_info) != 0) return failure_from_errno(errno);
        place.changed = !same_file(place.file_info, walk.entry());
        if (place.changed || !is_own_file(walk.directory_info(), place.file_info))
            return access_denied;
        held.file = identity_of(place.file_info);
        return {};
    }();
    // The name's own entry must have stayed the same throughout.
    struct stat after;
    bool missing =
        sys::fstatat(place.directory.get(), place.name.c_str(), &after, AT_SYMLINK_NOFOLLOW) != 0;
    if (missing && errno != ENOENT) return failure_from_errno(errno);
    if (missing != held.missing || (!missing && identity_of(after) != held.entry)) {
        place.changed = true;  // another entry came under the name meanwhile
        held.failure = access_denied;
    }
    return {};
}

FileResult<FileHandle> HostFileSystem::open_for_output(int drive, std::string path, bool creating) {
    OutputPlace place;
    for (int attempt = 0; attempt < raced_open_attempts; ++attempt) {
        place = OutputPlace{};
        if (FileFailure failure = look_at_output(drive, path, place); !failure.ok())
            return {-1, failure};
        if (!place.changed) break;
    }
    const FileFailure& found = place.held.failure;
    // 3Dh needs a file; 3Ch makes one in place of nothing, or of a link to nothing.
    if (!found.ok() && !(creating && found == file_not_found)) return {-1, found};
    if (found.ok() && place.write_protected) {
        // 3Ch fails at once on a write-protected disk; 3Dh opens, and fails at the first write.
        if (creating) return {-1, write_protected};
        return add_open_file(std::move(place.file), {true, place.held.file, {}, nullptr});
    }
    auto output = std::make_unique<Output>();
    output->drive = drive;
    output->path = std::move(path);
    output->held = place.held;
    output->attributes = new_file_attributes(found.ok() ? &place.file_info : nullptr);
    if (int error = output->file.create(place.directory.get(), place.name.c_str())) {
        // DOS opens an existing file on a full disk, and finds the disk full at the first write.
        if (creating || (error != ENOSPC && error != EDQUOT))
            return {-1, failure_from_errno(error)};
        output->no_room = true;
        FileIdentity identity = output->held.file;
        return add_open_file(std::move(place.file), {false, identity, {}, std::move(output)});
    }
    FileIdentity identity = output->held.file;
    if (!found.ok()) {  // the new file itself is the file of the handle
        struct stat info;
        if (sys::fstat(output->file.fd(), &info) != 0) return {-1, failure_from_errno(errno)};
        identity = identity_of(info);
    }
    output->changed = creating;  // 3Ch cuts an existing file to empty
    output->replaced = std::move(place.file);
    FileHandle handle = output->file.fd();
    open_files_[handle] = OpenFile{false, identity, {}, std::move(output)};
    return {handle, {}};
}

FileFailure HostFileSystem::commit(Output& output) {
    if (!output.changed) return {};  // the old file stays; the new one goes with output
    if (drive_directory(output.drive) < 0) return drive_not_ready;
    if (int error = output.file.finish(output.attributes)) return closing_failure(error);
    // Whatever came under the name since the open is not written over.
    OutputPlace now;
    if (FileFailure failure = look_at_output(output.drive, output.path, now); !failure.ok())
        return failure;
    if (!now.held.failure.ok() && now.held.failure != file_not_found) return now.held.failure;
    if (now.held != output.held) return access_denied;
    if (now.held.failure.ok() && now.write_protected) return write_protected;
    now.file.reset();
    output.replaced.reset();  // looked at: a FUSE driver would hide a file open while replaced
    int error = output.file.put_in_place(output.held.missing);
    if (error == EEXIST) return access_denied;
    if (error == ENOENT && drive_directory(output.drive) < 0) return drive_not_ready;
    return error != 0 ? closing_failure(error) : FileFailure{};
}

FileResult<std::size_t> HostFileSystem::read(FileHandle handle, char* buffer, std::size_t size) {
    ssize_t n = sys::read(handle, buffer, size);
    if (n < 0) return {0, failure_from_errno(errno)};
    return {static_cast<std::size_t>(n), {}};
}

FileResult<std::size_t> HostFileSystem::write(FileHandle handle, std::string_view bytes) {
    if (auto file = open_files_.find(handle); file != open_files_.end()) {
        if (file->second.write_protected) return {0, write_protected};
        if (Output* output = file->second.output.get()) {
            output->changed = true;
            if (output->no_room) return {0, {}};
        }
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = sys::write(handle, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
            break;  // a full disk, or the file-size limit: DOS reports the bytes it wrote
        } else {
            return {done, failure_from_errno(errno)};
        }
    }
    return {done, {}};
}

FileFailure HostFileSystem::truncate(FileHandle handle) {
    if (auto file = open_files_.find(handle); file != open_files_.end()) {
        if (file->second.write_protected) return write_protected;
        if (Output* output = file->second.output.get()) {
            output->changed = true;
            if (output->no_room) return {};
        }
    }
    off_t position = sys::lseek(handle, 0, SEEK_CUR);
    if (position < 0) return failure_from_errno(errno);
    if (sys::ftruncate(handle, position) != 0) return closing_failure(errno);
    return {};
}

FileFailure HostFileSystem::close(FileHandle handle) {
    auto found = open_files_.find(handle);
    std::unique_ptr<Output> output;
    if (found != open_files_.end()) {
        output = std::move(found->second.output);
        open_files_.erase(found);
    }
    if (output && !output->no_room) return commit(*output);
    bool closed = sys::close(handle) == 0;
    if (output && output->changed) return FileFailure::dos(DosError::disk_full);
    // Network and quota file systems report a write they held back only now.
    return closed ? FileFailure{} : closing_failure(errno);
}

FileResult<DeviceInfo> HostFileSystem::device_info(FileHandle handle) {
    auto file = open_files_.find(handle);
    if (file == open_files_.end()) return {{}, failure_from_errno(EBADF)};
    return {DeviceInfo{false, file->second.identity}, {}};  // only disk files are opened
}

// The host hands bytes through untranslated: every device is in raw mode already.
FileFailure HostFileSystem::set_raw_mode(FileHandle) {
    return {};
}

FileResult<std::string> HostFileSystem::current_directory(char drive) {
    int index = drive_index(drive);
    if (index < 0 || !drives_[index]) return {{}, FileFailure::dos(DosError::invalid_drive)};
    if (ascii_upper(drive) == current_drive_) return {current_directory_, {}};
    return {std::string(), {}};
}

}  // namespace host
