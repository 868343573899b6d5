/*
 * Splits a setting's path into an open directory and a bare name, then opens the file of that name
 * relative to that directory. find_setting_file comes first and its SettingFile is handed to
 * open_existing_setting_file, so a parent directory renamed in between does not change where the
 * file is looked up. Refusals leave as a SettingError; a name that holds nothing gives an invalid
 * Descriptor instead.
 */
#include "host/setting_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/files/path_walk.h"
#include "host/settings.h"

namespace host {

namespace {
[[noreturn]] void refuse(const char* setting, const std::string& path, const std::string& why) {
    throw SettingError(setting, "cannot write '" + path + "': " + why);
}

[[noreturn]] void refuse_errno(const char* setting, const std::string& path, int error_number) {
    refuse(setting, path, std::strerror(error_number));
}

// How often the walk is begun anew while it reports EAGAIN; after the last try that error is
// returned like any other.
constexpr int raced_walk_attempts = 8;

// In a sticky directory that others may write to, the files of other users are theirs: the
// rule of fs.protected_regular, kept here for every open.
bool planted_by_another_user(const struct stat& directory, const struct stat& file) {
    return is_shared_directory(directory) && file.st_uid != ::geteuid() &&
           file.st_uid != directory.st_uid;
}

// Opens the host directory, following only the links that the link rule lets through.
int open_setting_directory(const std::string& directory, Descriptor& opened, bool& refused_link) {
    // Starts as EAGAIN so that the loop runs at least once.
    int error = EAGAIN;
    for (int attempt = 0; attempt < raced_walk_attempts && error == EAGAIN; ++attempt) {
        Descriptor start(open_directory(AT_FDCWD, directory[0] == '/' ? "/" : "."));
        if (!start.valid()) return errno;
        PathWalk walk(start.get(), WalkBounds::whole_host);
        error = walk.walk(directory, NameMatch::exact);
        if (error == 0) error = walk.follow();
        if (error == 0) error = walk.open_entry_directory(opened);
        refused_link = walk.refused_link();
    }
    return error;
}
}  // namespace

SettingFile find_setting_file(const char* setting, const std::string& path) {
    if (path.empty()) throw SettingError(setting, "the path is empty");
    if (path.size() >= PATH_MAX) refuse_errno(setting, path, ENAMETOOLONG);
    // "logs/a.txt" splits into "logs" and "a.txt", "a.txt" alone gives ".", and "/a.txt" gives
    // "/", where substr would leave an empty directory.
    auto slash = path.find_last_of('/');
    std::string directory = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
    SettingFile file;
    file.name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path such as "logs/" leaves an empty name.
    if (file.name.empty() || file.name == "." || file.name == "..")
        refuse_errno(setting, path, EISDIR);
    bool refused_link = false;
    if (int error = open_setting_directory(directory, file.directory, refused_link)) {
        if (refused_link) refuse(setting, path, "its way crosses a link of another user");
        refuse_errno(setting, path, error);
    }
    return file;
}

Descriptor open_existing_setting_file(const char* setting, const std::string& path,
                                      const SettingFile& file, int flags) {
    const int directory = file.directory.get();
    struct stat seen {};
    if (sys::fstatat(directory, file.name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return Descriptor();
        refuse_errno(setting, path, errno);
    }
    if (S_ISLNK(seen.st_mode)) refuse(setting, path, "a symbolic link");
    if (!S_ISREG(seen.st_mode)) refuse(setting, path, "not a regular file");
    if (seen.st_nlink > 1) refuse(setting, path, "a file with more than one link");
    // The name can change after the fstatat above: O_NOFOLLOW makes a link fail with ELOOP,
    // O_NONBLOCK keeps a FIFO from waiting for its other end, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    Descriptor opened(sys::openat(directory, file.name.c_str(),
                                  flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened.valid()) {
        if (errno == ELOOP) refuse(setting, path, "a symbolic link");  // put there meanwhile
        refuse_errno(setting, path, errno);
    }
    // The checks are repeated on the descriptor, which stays with one file whatever happens to the
    // name.
    struct stat info {};
    struct stat holder {};
    if (sys::fstat(opened.get(), &info) != 0 || sys::fstat(directory, &holder) != 0)
        refuse_errno(setting, path, errno);
    if (!S_ISREG(info.st_mode) || !same_file(info, seen))
        refuse(setting, path, "not a regular file");  // swapped for something else meanwhile
    if (info.st_nlink > 1) refuse(setting, path, "a file with more than one link");
    if (planted_by_another_user(holder, info))
        refuse(setting, path, "a file of another user in a directory that others may write to");
    return opened;
}

}  // namespace host
