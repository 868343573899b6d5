#include "deploy/whole_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>

#include "deploy/medium_names.h"
#include "host/hex_digits.h"
#include "host/system_calls.h"

namespace deploy {

namespace {
constexpr mode_t most_file_mode = 0644;
constexpr int naming_attempts = 8;
constexpr std::size_t temporary_digits = 5;

WriteOutcome failed(std::string_view step) {
    return {errno != 0 ? errno : EIO, step};
}

// Puts the directory's entries on the medium. Some file systems keep no directory to sync
// (EINVAL): their entries are written already.
WriteOutcome sync_directory(int directory) {
    host::Descriptor readable(
        host::sys::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!readable.valid()) return failed("open the directory");
    if (host::sys::fsync(readable.get()) != 0 && errno != EINVAL)
        return failed("sync the directory");
    return {};
}

// Renames the temporary file to the name. Where the file system cannot rename only where
// nothing is (EINVAL), the name is looked at first: nobody but the directory's writers can put
// anything there meanwhile, and they could replace the file as well.
bool put_in_place(int directory, const std::string& temporary, const std::string& name,
                  Placement placement) {
    const char* from = temporary.c_str();
    if (placement == Placement::replace)
        return host::sys::renameat(directory, from, directory, name.c_str()) == 0;
    if (host::sys::renameat(directory, from, directory, name.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL) return false;
    struct stat there;
    if (host::sys::fstatat(directory, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT) return false;
    return host::sys::renameat(directory, from, directory, name.c_str()) == 0;
}
}  // namespace

WriteOutcome write_whole(int directory, const std::string& name, std::string_view bytes,
                         const struct stat* mode_from, Placement placement) {
    const mode_t mode =
        (mode_from ? mode_from->st_mode & most_file_mode : most_file_mode) | S_IWUSR;
    std::string temporary;
    host::Descriptor file;
    for (int attempt = 0; attempt < naming_attempts && !file.valid(); ++attempt) {
        temporary = temporary_name(name, host::random_small_hex_digits(temporary_digits));
        file.reset(host::sys::openat(directory, temporary.c_str(),
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (!file.valid() && errno != EEXIST) return failed("create");
    }
    if (!file.valid()) return failed("create");
    WriteOutcome outcome;
    errno = 0;
    if (host::write_all(file.get(), bytes.data(), bytes.size()) != bytes.size()) {
        if (errno == 0) errno = ENOSPC;  // the file took no more bytes
        outcome = failed("write");
    } else if (host::sys::fsync(file.get()) != 0)
        outcome = failed("sync");
    else if (host::sys::close(file.release()) != 0)
        outcome = failed("close");
    else if (!put_in_place(directory, temporary, name, placement))
        outcome = failed("rename");
    if (!outcome.ok()) {
        const int error = outcome.error;
        file.reset();
        host::sys::unlinkat(directory, temporary.c_str(), 0);
        outcome.error = error;
        return outcome;
    }
    outcome = sync_directory(directory);
    outcome.placed = true;
    return outcome;
}

WriteOutcome remove_name(int directory, const std::string& name) {
    if (host::sys::unlinkat(directory, name.c_str(), 0) != 0) return failed("remove");
    return sync_directory(directory);
}

}  // namespace deploy
