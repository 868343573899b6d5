/*
 * Turns the path in a host setting into an open descriptor in two steps. The first splits the path
 * and opens the directory that holds the file; the second looks the name up under that descriptor,
 * so renaming a parent directory in between does not lead elsewhere. Both report a refusal by
 * throwing SettingError, and the second uses the full path only for that message.
 */
#include "host/setting_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/settings.h"

namespace host {

namespace {
[[noreturn]] void refuse(const char* setting, const std::string& path, const std::string& why) {
    throw SettingError(setting, "cannot write '" + path + "': " + why);
}

// The error number arrives by value, so building the message strings cannot change it.
[[noreturn]] void refuse_errno(const char* setting, const std::string& path, int error_number) {
    refuse(setting, path, std::strerror(error_number));
}

// In a sticky directory that others may write to, the files of other users are theirs: the
// rule of fs.protected_regular, kept here for every open.
bool planted_by_another_user(const struct stat& directory, const struct stat& file) {
    // Mode 1777 counts as shared, 1755 does not: the sticky bit and a write bit for group or
    // others must both be set.
    bool shared =
        (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return shared && file.st_uid != ::geteuid() && file.st_uid != directory.st_uid;
}
}  // namespace

SettingFile find_setting_file(const char* setting, const std::string& path) {
    if (path.empty()) throw SettingError(setting, "the path is empty");
    // PATH_MAX counts the terminating null, so a path of exactly that many characters is already
    // too long.
    if (path.size() >= PATH_MAX) refuse_errno(setting, path, ENAMETOOLONG);
    auto slash = path.find_last_of('/');
    // "log" gives ".", "/log" gives "/" and "/a/b/log" gives "/a/b".
    std::string directory = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : path.substr(0, slash);
    SettingFile file;
    file.name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path such as "out/" leaves an empty name after its last slash.
    if (file.name.empty() || file.name == "." || file.name == "..")
        refuse_errno(setting, path, EISDIR);
    file.directory = Descriptor(sys::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!file.directory.valid()) refuse_errno(setting, path, errno);
    return file;
}

Descriptor open_existing_setting_file(const char* setting, const std::string& path,
                                      const SettingFile& file, int flags) {
    const int directory = file.directory.get();
    struct stat seen {};
    // The type is looked at before the open, because opening a device can already act on it. A
    // dangling link is found here as a link, not taken for an absent file.
    if (sys::fstatat(directory, file.name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return Descriptor();
        refuse_errno(setting, path, errno);
    }
    if (S_ISLNK(seen.st_mode)) refuse(setting, path, "a symbolic link");
    if (!S_ISREG(seen.st_mode)) refuse(setting, path, "not a regular file");
    // Should a FIFO or terminal take the name after the look, O_NONBLOCK keeps the open from
    // waiting and O_NOCTTY keeps the terminal from becoming the controlling one.
    Descriptor opened(sys::openat(directory, file.name.c_str(),
                                  flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!opened.valid()) {
        if (errno == ELOOP) refuse(setting, path, "a symbolic link");  // put there meanwhile
        refuse_errno(setting, path, errno);
    }
    struct stat info {};
    struct stat holder {};
    if (sys::fstat(opened.get(), &info) != 0 || sys::fstat(directory, &holder) != 0)
        refuse_errno(setting, path, errno);
    // Device and inode together identify a file, so the opened one must be the one looked at
    // above.
    if (!S_ISREG(info.st_mode) || info.st_dev != seen.st_dev || info.st_ino != seen.st_ino)
        refuse(setting, path, "not a regular file");  // swapped for something else meanwhile
    if (planted_by_another_user(holder, info))
        refuse(setting, path, "a file of another user in a directory that others may write to");
    return opened;
}

}  // namespace host
