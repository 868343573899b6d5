#include "host/files/host_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <vector>

#include "host/cp437.h"

namespace host {

namespace {
constexpr unsigned char first_cp437_only_byte = 128;
// At most: the umask may take more away. A created file is its owner's alone to change.
constexpr mode_t created_file_mode = 0644;
constexpr std::size_t listing_buffer_size = 8192;
// Every open of a drive's file: a FIFO or a device swapped in after its entry was looked at
// must not make the open wait, nor a link make it leave the directory it was found in.
constexpr int entry_open_flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

std::string joined(const std::string& directory, std::string_view name) {
    if (directory.empty()) return std::string(name);
    std::string path = directory;
    path += '/';
    path += name;
    return path;
}

constexpr FileFailure access_denied = FileFailure::dos(DosError::access_denied);
constexpr FileFailure file_not_found = FileFailure::dos(DosError::file_not_found);
constexpr FileFailure path_not_found = FileFailure::dos(DosError::path_not_found);

// A name that leads off the drive (or round a loop of links): for reading a file or path that
// does not exist, for writing one that may not be written.
FileFailure leads_outside(bool writing, bool on_last_component) {
    if (writing) return access_denied;
    return on_last_component ? file_not_found : path_not_found;
}

bool leaves_drive(int error_number) {
    return error_number == EXDEV || error_number == ELOOP;
}

enum class EntryKind : std::uint8_t { missing, regular, directory, link, other };

EntryKind kind_of_mode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::regular;
    if (S_ISDIR(mode)) return EntryKind::directory;
    if (S_ISLNK(mode)) return EntryKind::link;
    return EntryKind::other;  // a FIFO, a socket or a device: no file of a drive
}

// The kind of the entry `name` of `directory` itself (a link is not followed); false, with
// errno, when the directory cannot tell.
bool entry_kind(int directory, const std::string& name, EntryKind& kind) {
    struct stat info;
    if (sys::fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        kind = kind_of_mode(info.st_mode);
        return true;
    }
    if (errno != ENOENT) return false;
    kind = EntryKind::missing;
    return true;
}

// The entry of `directory` that `name` means: an exact match, else the first entry in byte
// order that differs from it only in the case of a to z; missing when there is none. A
// directory that cannot be listed (opened for search only) has only exact matches.
bool find_entry(int directory, const std::string& name, std::string& found, EntryKind& kind) {
    found = name;
    if (!entry_kind(directory, name, kind)) return false;
    if (kind != EntryKind::missing) return true;
    if (sys::lseek(directory, 0, SEEK_SET) < 0) return errno == EBADF;
    alignas(dirent64) char listing[listing_buffer_size];
    std::string best;
    unsigned char best_type = DT_UNKNOWN;
    for (;;) {
        ssize_t length = sys::getdents64(directory, listing, sizeof listing);
        if (length < 0) return errno == EBADF;
        if (length == 0) break;
        for (ssize_t at = 0; at < length;) {
            const auto* entry = reinterpret_cast<const dirent64*>(listing + at);
            at += entry->d_reclen;
            std::string_view candidate = entry->d_name;
            if (equal_ignoring_ascii_case(candidate, name) && (best.empty() || candidate < best)) {
                best = candidate;
                best_type = entry->d_type;
            }
        }
    }
    if (best.empty()) return true;
    found = best;
    switch (best_type) {
        case DT_REG:
            kind = EntryKind::regular;
            return true;
        case DT_DIR:
            kind = EntryKind::directory;
            return true;
        case DT_LNK:
            kind = EntryKind::link;
            return true;
        case DT_UNKNOWN:  // the file system does not say: ask the entry
            return entry_kind(directory, found, kind);
        default:
            kind = EntryKind::other;
            return true;
    }
}

// A directory for looking up names in: readable for a listing where it may be read, else
// open for search only.
int open_directory(int directory, const std::string& name) {
    int fd = sys::openat(directory, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
    return sys::openat(directory, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int open_directory_beneath(BeneathMethod method, int root, const std::string& path) {
    int fd = open_beneath(method, root, path, O_RDONLY | O_DIRECTORY);
    if (fd >= 0 || errno != EACCES) return fd;
    return open_beneath(method, root, path, O_PATH | O_DIRECTORY);
}

// The file an output open may change is the program's own: it has one name only (through a
// second name, the boot file say, it would change while it is read); its owner's write bit is
// set (else it is read-only, whoever runs the program); and in a sticky directory that others
// may write to, a shared place, it belongs to the user or to the directory's owner (the rule
// of fs.protected_regular, here for every open and not only for creating ones).
FileFailure check_own_file(int directory, const struct stat& file) {
    if (file.st_nlink > 1 || (file.st_mode & S_IWUSR) == 0) return access_denied;
    struct stat holder;
    if (sys::fstat(directory, &holder) != 0) return failure_from_errno(errno);
    if (is_shared_directory(holder) && file.st_uid != ::geteuid() && file.st_uid != holder.st_uid)
        return access_denied;
    return {};
}

struct OpenedFile {
    Descriptor fd;
    struct stat info {};
    bool write_protected = false;
};

FileIdentity identity_of(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// What the name of an output open held: to be found the same at its close.
struct Held {
    FileFailure failure;  // ok: a file of the program's own; file_not_found: no file
    bool missing = true;  // nothing has the name, not even a link
    FileIdentity entry;   // the name's own entry (a link itself)
    FileIdentity file;    // the file it is or leads to
    friend bool operator==(const Held&, const Held&) = default;
};
}  // namespace

// An entry of a drive as far as the look-up came: the directory that holds it, and the entry.
struct HostFileSystem::Place {
    int drive = -1;
    int root = -1;  // the drive's directory
    BeneathMethod method = BeneathMethod::walk;
    Descriptor owned;            // the holding directory, unless it is the drive's own
    int directory = -1;          // the holding directory
    std::string directory_path;  // its path beneath the drive's, as the look-up went
    std::string name;            // the entry's host name; when missing, the name to create
    EntryKind kind = EntryKind::missing;
    // The entry that the last link followed was let through for, where its owner was not the
    // user's: what is opened or followed next must be that entry and no other.
    std::optional<FileIdentity> let_through;

    void enter(Descriptor next, std::string path) {
        owned = std::move(next);
        directory = owned.get();
        directory_path = std::move(path);
    }

    // Steps into the directory `name` of the holding directory, where a link on the way goes
    // as long as it stays on the drive.
    FileFailure descend(const std::string& name, bool writing) {
        std::string found;
        EntryKind found_kind = EntryKind::missing;
        if (!find_entry(directory, name, found, found_kind))
            return failure_from_errno(errno, false);
        if (found_kind != EntryKind::directory && found_kind != EntryKind::link)
            return path_not_found;
        std::string path = joined(directory_path, found);
        int fd = found_kind == EntryKind::directory ? open_directory(directory, found) : -1;
        // A link, or a directory that became one since it was looked at.
        if (fd < 0 && (found_kind == EntryKind::link || errno == ELOOP || errno == ENOTDIR))
            fd = open_directory_beneath(method, root, path);
        if (fd < 0) {
            if (leaves_drive(errno)) return leads_outside(writing, false);
            return failure_from_errno(errno, false);
        }
        enter(Descriptor(fd), std::move(path));
        return {};
    }

    // Moves to the entry that the link at this place points to, not following that one, when
    // the link rule lets the link through.
    FileFailure follow_link(bool writing) {
        struct stat link;
        if (sys::fstatat(directory, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0)
            return failure_from_errno(errno);
        if (let_through && identity_of(link) != *let_through) return access_denied;
        if (!S_ISLNK(link.st_mode)) {  // no link any more: look at what is there now
            kind = kind_of_mode(link.st_mode);
            return {};
        }
        std::string target;
        if (read_link_to_follow(directory, name, link, target) < 0) {
            if (errno == EAGAIN)  // another entry by now
                return entry_kind(directory, name, kind) ? FileFailure{}
                                                         : failure_from_errno(errno);
            if (errno == ENAMETOOLONG) return leads_outside(writing, true);
            return failure_from_errno(errno);
        }
        if (target.empty() || target[0] == '/') return leads_outside(writing, true);

        std::string path = joined(directory_path, target);
        auto cut = path.find_last_of('/');
        std::string last = cut == std::string::npos ? path : path.substr(cut + 1);
        bool names_directory = last.empty() || last == "." || last == "..";
        std::string parent = names_directory            ? path
                             : cut == std::string::npos ? std::string()
                                                        : path.substr(0, cut);
        int fd = open_beneath(method, root, parent, O_PATH | O_DIRECTORY);
        if (fd < 0) {
            if (leaves_drive(errno)) return leads_outside(writing, true);
            // A link to where nothing is: only the user's own may be taken as one.
            if (errno == ENOENT && !link_may_lead_to(link, nullptr)) return access_denied;
            return failure_from_errno(errno);
        }
        enter(Descriptor(fd), std::move(parent));
        name = names_directory ? std::string(".") : std::move(last);
        struct stat reached;
        bool exists = sys::fstatat(directory, name.c_str(), &reached, AT_SYMLINK_NOFOLLOW) == 0;
        if (!exists && errno != ENOENT) return failure_from_errno(errno);
        if (!link_may_lead_to(link, exists ? &reached : nullptr)) return access_denied;
        kind = exists ? kind_of_mode(reached.st_mode) : EntryKind::missing;
        let_through.reset();
        if (exists && link.st_uid != ::geteuid()) let_through = identity_of(reached);
        return {};
    }

    // Opens the regular file at this place, following links on the drive; a file opened for
    // writing must be the program's own. file_not_found with the place at the missing entry
    // when there is no file.
    FileFailure open_file(OpenAccess access, OpenedFile& opened) {
        bool writing = access == OpenAccess::write_only;
        for (int hops = 0; hops <= max_followed_links; ++hops) {
            switch (kind) {
                case EntryKind::missing:
                    return file_not_found;
                case EntryKind::directory:
                case EntryKind::other:
                    return access_denied;
                case EntryKind::link:
                    if (FileFailure failure = follow_link(writing); !failure.ok()) return failure;
                    continue;
                case EntryKind::regular:
                    break;
            }
            int fd = sys::openat(directory, name.c_str(),
                                 (writing ? O_WRONLY : O_RDONLY) | entry_open_flags);
            opened.write_protected = false;
            if (fd < 0 && writing && errno == EROFS) {
                // DOS opens a file on a write-protected disk for writing and fails at the first
                // write; the host refuses the open itself.
                fd = sys::openat(directory, name.c_str(), O_RDONLY | entry_open_flags);
                opened.write_protected = true;
            }
            if (fd < 0 && (errno == ELOOP || errno == ENOENT)) {
                // The entry changed since it was looked at: look again.
                if (!entry_kind(directory, name, kind)) return failure_from_errno(errno);
                continue;
            }
            if (fd < 0) return errno == ENXIO ? access_denied : failure_from_errno(errno);
            opened.fd.reset(fd);
            if (sys::fstat(fd, &opened.info) != 0) return failure_from_errno(errno);
            // Another file came under the name that another's link was let through for.
            if (let_through && identity_of(opened.info) != *let_through) return access_denied;
            if (!S_ISREG(opened.info.st_mode)) return access_denied;
            return writing ? check_own_file(directory, opened.info) : FileFailure{};
        }
        return leads_outside(writing, true);
    }

    // Looks at what the name at this place, an entry of `name_directory`, holds, as an output
    // open does: its links followed and the file checked. The entry must stay the same
    // throughout.
    Held inspect(int name_directory, OpenedFile& checked) {
        const std::string entry_name = name;
        auto look = [&](bool& missing, FileIdentity& identity) {
            struct stat info;
            missing =
                sys::fstatat(name_directory, entry_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0;
            if (missing && errno != ENOENT) return failure_from_errno(errno);
            if (!missing) identity = identity_of(info);
            return FileFailure{};
        };
        Held held;
        if (FileFailure failure = look(held.missing, held.entry); !failure.ok()) {
            held.failure = failure;
            return held;
        }
        if (held.missing) {
            kind = EntryKind::missing;
        } else if (!entry_kind(name_directory, entry_name, kind)) {
            held.failure = failure_from_errno(errno);
            return held;
        }
        held.failure = open_file(OpenAccess::write_only, checked);
        if (held.failure.ok()) held.file = identity_of(checked.info);
        Held after;
        if (FileFailure failure = look(after.missing, after.entry); !failure.ok())
            held.failure = failure;
        else if (after.missing != held.missing || after.entry != held.entry)
            held.failure = access_denied;  // another entry came under the name meanwhile
        return held;
    }
};

// A file opened for output: where it goes, what the name held then, and the new bytes.
struct HostFileSystem::Output {
    int drive = -1;
    int root = -1;
    BeneathMethod method = BeneathMethod::walk;
    std::string directory_path;
    std::string name;
    Held held;
    UnfinishedFile file;
    bool changed = false;  // created, written or cut: the close puts it in place
    bool no_room = false;  // the disk had no room even for the new file: nothing is written

    // The place of the name again, for looking at what it holds now.
    Place place() const {
        Place at;
        at.drive = drive;
        at.root = root;
        at.method = method;
        at.directory = file.directory();
        at.directory_path = directory_path;
        at.name = name;
        return at;
    }
};

namespace {
// The DOS condition of a failure found at a close: a disk found full now is disk full, as at a
// write.
FileFailure closing_failure(int error_number) {
    if (error_number == ENOSPC || error_number == EDQUOT || error_number == EFBIG)
        return FileFailure::dos(DosError::disk_full);
    return failure_from_errno(error_number);
}
}  // namespace

std::string host_component_name(std::string_view dos_component) {
    std::string name;
    for (char c : dos_component) {
        auto code = static_cast<unsigned char>(c);
        if (code < first_cp437_only_byte)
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

HostFileSystem::HostFileSystem(DriveTable drives, char drive, std::string directory,
                               std::optional<BeneathMethod> method)
    : current_drive_(ascii_upper(drive)),
      current_directory_(std::move(directory)),
      forced_method_(method) {
    for (int index = 0; index < drive_count; ++index) {
        if (!drives[index]) continue;
        drives_[index].emplace();
        drives_[index]->path = std::move(*drives[index]);
        drive_directory(index);
    }
}

HostFileSystem::~HostFileSystem() {
    // The unfinished files of outputs never closed go with them.
    for (const auto& [handle, file] : open_files_)
        if (!file.output || file.output->no_room) sys::close(handle);
}

int HostFileSystem::drive_directory(int index) {
    if (index < 0 || !drives_[index]) return -1;
    Drive& drive = *drives_[index];
    if (gone_[index]) return -1;
    if (drive.directory.valid()) {
        struct stat info;
        if (sys::fstat(drive.directory.get(), &info) != 0 || info.st_nlink > 0)
            return drive.directory.get();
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
    if (!method_known_) {
        method_ = forced_method_ ? *forced_method_ : probe_beneath_method(fd);
        method_known_ = true;
    }
    return fd;
}

bool HostFileSystem::drive_ready(char drive) {
    return drive_directory(drive_index(drive)) >= 0;
}

FileResult<HostFileSystem::Place> HostFileSystem::locate(std::string_view dos_name, bool writing) {
    // DOS takes a name up to its first NUL byte. Cut here, before the components are checked:
    // the host cuts a path at the NUL too, so a ".." followed by a NUL would pass the check
    // and then name the directory above the drive's.
    dos_name = dos_name.substr(0, dos_name.find('\0'));
    FileResult<Place> result;
    int drive = drive_of(dos_name);
    if (drive < 0 || !drives_[drive]) {
        result.failure = path_not_found;
        return result;
    }
    Place& place = result.value;
    place.drive = drive;
    place.root = place.directory = drive_directory(drive);
    if (place.root < 0) {
        result.failure = FileFailure::interrupt(CriticalError::drive_not_ready);
        return result;
    }
    place.method = method_;
    auto parts = dos_path_components(dos_name.substr(2));
    if (parts.empty()) {  // the drive's root directory
        place.name = ".";
        place.kind = EntryKind::directory;
        return result;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] == "." || parts[i] == "..") {  // never above the drive's directory
            result.failure = path_not_found;
            return result;
        }
        std::string name = host_component_name(parts[i]);
        if (i + 1 < parts.size()) {
            result.failure = place.descend(name, writing);
            if (!result.failure.ok()) return result;
        } else if (!find_entry(place.directory, name, place.name, place.kind)) {
            result.failure = failure_from_errno(errno);
        }
    }
    return result;
}

bool HostFileSystem::is_directory(std::string_view dos_name) {
    auto located = locate(dos_name, false);
    Place& place = located.value;
    for (int hops = 0; located.ok() && place.kind == EntryKind::link; ++hops)
        if (hops == max_followed_links || !place.follow_link(false).ok()) return false;
    return located.ok() && place.kind == EntryKind::directory;
}

FileResult<FileHandle> HostFileSystem::add_open_file(Descriptor fd, OpenFile file) {
    FileHandle handle = fd.release();
    open_files_[handle] = std::move(file);
    return {handle, {}};
}

mode_t HostFileSystem::new_file_mode(const struct stat* replaced) const {
    mode_t mode = created_file_mode;
    for (const auto& [handle, file] : open_files_)
        if (file.read_mode) mode &= *file.read_mode;
    if (replaced) mode &= replaced->st_mode;
    return mode;
}

FileResult<FileHandle> HostFileSystem::open(std::string_view dos_name, OpenAccess access) {
    auto located = locate(dos_name, access == OpenAccess::write_only);
    if (!located.ok()) return {-1, located.failure};
    if (access == OpenAccess::write_only) return open_for_output(located.value, false);
    OpenedFile opened;
    if (FileFailure failure = located.value.open_file(access, opened); !failure.ok())
        return {-1, failure};
    return add_open_file(std::move(opened.fd),
                         {false, identity_of(opened.info), opened.info.st_mode, nullptr});
}

FileResult<FileHandle> HostFileSystem::create(std::string_view dos_name) {
    auto located = locate(dos_name, true);
    if (!located.ok()) return {-1, located.failure};
    return open_for_output(located.value, true);
}

FileResult<FileHandle> HostFileSystem::open_for_output(Place& place, bool creating) {
    auto output = std::make_unique<Output>();
    output->drive = place.drive;
    output->root = place.root;
    output->method = place.method;
    output->directory_path = place.directory_path;
    output->name = place.name;
    // The name's directory, which following the name's links leaves.
    Descriptor directory(sys::duplicate(place.directory));
    if (!directory.valid()) return {-1, failure_from_errno(errno)};
    OpenedFile checked;
    output->held = place.inspect(directory.get(), checked);
    const FileFailure& found = output->held.failure;
    // 3Dh needs a file; 3Ch makes one in place of nothing, or of a link to nothing.
    if (!found.ok() && !(creating && found == file_not_found)) return {-1, found};
    if (found.ok() && checked.write_protected) {
        // 3Ch fails at once on a write-protected disk; 3Dh opens, and fails at the first write.
        if (creating) return {-1, failure_from_errno(EROFS)};
        return add_open_file(std::move(checked.fd), {true, identity_of(checked.info), {}, nullptr});
    }
    const struct stat* replaced = found.ok() ? &checked.info : nullptr;
    if (int error = output->file.begin(directory.get(), output->name, new_file_mode(replaced))) {
        // DOS opens an existing file on a full disk, and finds the disk full at the first write.
        if (creating || (error != ENOSPC && error != EDQUOT))
            return {-1, failure_from_errno(error)};
        output->no_room = true;
        FileIdentity identity = output->held.file;
        return add_open_file(std::move(checked.fd), {false, identity, {}, std::move(output)});
    }
    FileIdentity identity = output->held.file;
    if (!found.ok()) {  // the new file itself is the file of the handle
        struct stat info;
        if (sys::fstat(output->file.fd(), &info) != 0) return {-1, failure_from_errno(errno)};
        identity = identity_of(info);
    }
    output->changed = creating;  // 3Ch cuts an existing file to empty
    FileHandle handle = output->file.fd();
    open_files_[handle] = OpenFile{false, identity, {}, std::move(output)};
    return {handle, {}};
}

FileFailure HostFileSystem::commit(Output& output) {
    if (!output.changed) return {};  // the old file stays; the unfinished one goes with output
    if (drive_directory(output.drive) < 0)
        return FileFailure::interrupt(CriticalError::drive_not_ready);
    if (int error = output.file.sync()) return closing_failure(error);
    // Whatever came under the name since the open is not written over.
    Place place = output.place();
    OpenedFile checked;
    Held now = place.inspect(output.file.directory(), checked);
    if (!now.failure.ok() && now.failure != file_not_found) return now.failure;
    if (now != output.held) return access_denied;
    if (now.failure.ok() && checked.write_protected)
        return FileFailure::interrupt(CriticalError::write_protected);
    int error = output.file.put_in_place(output.held.missing);
    if (error == EEXIST) return access_denied;
    if (error == ENOENT && drive_directory(output.drive) < 0)
        return FileFailure::interrupt(CriticalError::drive_not_ready);
    return error != 0 ? closing_failure(error) : FileFailure{};
}

FileResult<std::size_t> HostFileSystem::read(FileHandle handle, char* buffer, std::size_t size) {
    ssize_t n = sys::read(handle, buffer, size);
    if (n < 0) return {0, failure_from_errno(errno)};
    return {static_cast<std::size_t>(n), {}};
}

FileResult<std::size_t> HostFileSystem::write(FileHandle handle, std::string_view bytes) {
    if (auto file = open_files_.find(handle); file != open_files_.end()) {
        if (file->second.write_protected)
            return {0, FileFailure::interrupt(CriticalError::write_protected)};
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
        if (file->second.write_protected)
            return FileFailure::interrupt(CriticalError::write_protected);
        if (Output* output = file->second.output.get()) {
            output->changed = true;
            if (output->no_room) return {};
        }
    }
    off_t position = sys::lseek(handle, 0, SEEK_CUR);
    if (position < 0 || sys::ftruncate(handle, position) != 0) return failure_from_errno(errno);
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
