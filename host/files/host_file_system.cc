#include "host/files/host_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "host/cp437.h"
#include "host/settings.h"

namespace host {

namespace {
constexpr unsigned char first_cp437_only_byte = 128;
constexpr mode_t created_file_mode = 0666;  // the umask takes off what the user keeps back
constexpr std::string_view separators = "\\/";
constexpr std::string_view refused_name_characters = "\"+,:;<=>[]|*?";
constexpr std::size_t dos_base_length = 8;
constexpr std::size_t dos_extension_length = 3;

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

int drive_index(char letter) {
    char upper = ascii_upper(letter);
    return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

bool is_directory(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string_view> components_of(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        auto cut = path.find_first_of(separators);
        auto part = path.substr(0, cut);
        if (!part.empty()) parts.push_back(part);
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    return parts;
}

// The entry of `directory` that `name` means: an exact match, else the first entry in byte
// order that differs from it only in the case of a to z.
std::optional<std::string> find_entry(const std::string& directory, const std::string& name) {
    struct stat info;
    if (::lstat((directory + "/" + name).c_str(), &info) == 0) return name;
    DIR* listing = ::opendir(directory.c_str());
    if (!listing) return std::nullopt;
    std::optional<std::string> best;
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view candidate = entry->d_name;
        if (equal_ignoring_ascii_case(candidate, name) && (!best || candidate < *best))
            best = std::string(candidate);
    }
    ::closedir(listing);
    return best;
}

// A DOS name that the name rules of the file services leave unchanged: 1 to 8 characters,
// optionally a dot and 1 to 3 more, none of them refused.
bool is_plain_dos_name(std::string_view name) {
    for (unsigned char c : name)
        if (c < 0x20 ||
            refused_name_characters.find(static_cast<char>(c)) != std::string_view::npos)
            return false;
    auto dot = name.find('.');
    auto base = name.substr(0, dot);
    if (base.empty() || base.size() > dos_base_length) return false;
    if (dot == std::string_view::npos) return true;
    auto extension = name.substr(dot + 1);
    return !extension.empty() && extension.size() <= dos_extension_length &&
           extension.find('.') == std::string_view::npos;
}

std::string absolute_host_path(const std::string& path, const std::string& working_directory) {
    if (!path.empty() && path[0] == '/') return path;
    return working_directory + "/" + path;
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
    : drives_(std::move(drives)),
      current_drive_(ascii_upper(drive)),
      current_directory_(std::move(directory)) {}

HostFileSystem::~HostFileSystem() {
    for (const auto& [handle, file] : open_files_) ::close(handle);
}

HostPath HostFileSystem::resolve(std::string_view dos_name) const {
    // DOS takes a name up to its first NUL byte. Cut here, before the components are checked:
    // the host cuts a path at the NUL too, so a ".." followed by a NUL would pass the check
    // and then name the directory above the drive's.
    dos_name = dos_name.substr(0, dos_name.find('\0'));
    HostPath result;
    int drive = dos_name.size() >= 2 && dos_name[1] == ':' ? drive_index(dos_name[0]) : -1;
    if (drive < 0 || !drives_[drive]) {
        result.failure = FileFailure::dos(DosError::path_not_found);
        return result;
    }
    std::string path = *drives_[drive];
    if (!is_directory(path)) {
        result.failure = FileFailure::interrupt(CriticalError::drive_not_ready);
        return result;
    }
    auto parts = components_of(dos_name.substr(2));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        if (parts[i] == "." || parts[i] == "..") {  // never above the drive's directory
            result.failure = FileFailure::dos(DosError::path_not_found);
            return result;
        }
        std::string name = host_component_name(parts[i]);
        auto entry = find_entry(path, name);
        if (!entry) {
            result.failure =
                FileFailure::dos(last ? DosError::file_not_found : DosError::path_not_found);
            result.path = path;
            result.path += '/';
            result.path += name;
            return result;
        }
        path += "/" + *entry;
        if (!last && !is_directory(path)) {
            result.failure = FileFailure::dos(DosError::path_not_found);
            return result;
        }
    }
    result.path = path;
    return result;
}

FileResult<FileHandle> HostFileSystem::remember(int fd, bool write_protected) {
    open_files_[fd] = OpenFile{write_protected};
    return {fd, {}};
}

FileResult<FileHandle> HostFileSystem::open(std::string_view dos_name, OpenAccess access) {
    HostPath where = resolve(dos_name);
    if (!where.failure.ok()) return {-1, where.failure};
    bool writing = access == OpenAccess::write_only;
    int fd = ::open(where.path.c_str(), (writing ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    bool write_protected = false;
    if (fd < 0 && writing && errno == EROFS) {
        // DOS opens a file on a write-protected disk for writing and fails at the first
        // write; the host refuses the open itself.
        fd = ::open(where.path.c_str(), O_RDONLY | O_CLOEXEC);
        write_protected = true;
    }
    if (fd < 0) return {-1, failure_from_errno(errno)};
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return {-1, FileFailure::dos(DosError::access_denied)};
    }
    return remember(fd, write_protected);
}

FileResult<FileHandle> HostFileSystem::create(std::string_view dos_name) {
    HostPath where = resolve(dos_name);
    if (!where.failure.ok() && where.failure.error != DosError::file_not_found)
        return {-1, where.failure};
    int fd =
        ::open(where.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, created_file_mode);
    if (fd < 0) return {-1, failure_from_errno(errno)};
    return remember(fd, false);
}

FileResult<std::size_t> HostFileSystem::read(FileHandle handle, char* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(handle, buffer, size);
        if (n >= 0) return {static_cast<std::size_t>(n), {}};
        if (errno != EINTR) return {0, failure_from_errno(errno)};
    }
}

FileResult<std::size_t> HostFileSystem::write(FileHandle handle, std::string_view bytes) {
    auto file = open_files_.find(handle);
    if (file != open_files_.end() && file->second.write_protected)
        return {0, FileFailure::interrupt(CriticalError::write_protected)};
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(handle, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n == 0 || errno == ENOSPC || errno == EDQUOT) {
            break;  // a full disk: DOS reports the bytes it wrote
        } else {
            return {done, failure_from_errno(errno)};
        }
    }
    return {done, {}};
}

FileFailure HostFileSystem::truncate(FileHandle handle) {
    auto file = open_files_.find(handle);
    if (file != open_files_.end() && file->second.write_protected)
        return FileFailure::interrupt(CriticalError::write_protected);
    struct stat info;
    if (::fstat(handle, &info) != 0) return failure_from_errno(errno);
    if (!S_ISREG(info.st_mode)) return {};  // a device has nothing to cut
    off_t position = ::lseek(handle, 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(handle, position) != 0) return failure_from_errno(errno);
    return {};
}

FileFailure HostFileSystem::close(FileHandle handle) {
    open_files_.erase(handle);
    if (::close(handle) != 0 && errno != EINTR) return failure_from_errno(errno);
    return {};
}

FileResult<DeviceInfo> HostFileSystem::device_info(FileHandle handle) {
    struct stat info;
    if (::fstat(handle, &info) != 0) return {{}, failure_from_errno(errno)};
    return {DeviceInfo{S_ISCHR(info.st_mode)}, {}};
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

std::unique_ptr<HostFileSystem> make_host_file_system(const SettingLookup& lookup,
                                                      const std::string& working_directory) {
    DriveTable drives;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string name = std::string("PW_DRIVE_") + letter;
        auto value = lookup(name);
        if (value && value->empty()) throw SettingError(name, "cannot use an empty directory");
        if (value)
            drives[letter - 'A'] = absolute_host_path(*value, working_directory);
        else if (letter == 'C')
            drives[letter - 'A'] = working_directory;
    }

    const std::string cwd_name = "PW_CWD";
    std::string given = lookup(cwd_name).value_or("C:\\");
    std::string cwd = cp437_from_utf8(given).value_or(given);
    auto unusable = [&](const std::string& problem) {
        return SettingError(cwd_name, "cannot use '" + given + "' (" + problem + ")");
    };
    int drive = cwd.size() >= 2 && cwd[1] == ':' ? drive_index(cwd[0]) : -1;
    if (drive < 0) throw unusable("a drive letter and a colon must begin it");
    std::string_view rest = std::string_view(cwd).substr(2);
    if (!rest.empty() && separators.find(rest[0]) == std::string_view::npos)
        throw unusable("the directory must begin with a backslash");
    if (!drives[drive]) throw unusable("no such drive");
    if (!is_directory(*drives[drive])) throw unusable("the drive's directory does not exist");

    std::string directory;
    for (std::string_view part : components_of(rest)) {
        if (!is_plain_dos_name(part)) throw unusable("each directory must be an 8.3 DOS name");
        if (!directory.empty()) directory += '\\';
        for (char c : part) directory += ascii_upper(c);
    }
    auto file_system =
        std::make_unique<HostFileSystem>(drives, static_cast<char>('A' + drive), directory);
    // The root is the drive's directory, checked above: no need to look it up again.
    if (directory.empty()) return file_system;
    HostPath where =
        file_system->resolve(std::string(1, static_cast<char>('A' + drive)) + ":\\" + directory);
    if (!where.failure.ok() || !is_directory(where.path)) throw unusable("no such directory");
    return file_system;
}

}  // namespace host
