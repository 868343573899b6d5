#include "deploy/whole_file.h"

#include <fcntl.h>

#include <cerrno>

#include "host/files/replacement_file.h"
#include "host/system_calls.h"

namespace deploy {

namespace {
constexpr mode_t most_file_mode = 0644;

WriteOutcome failed(int error, std::string_view step) {
    return {error != 0 ? error : EIO, step};
}

// Puts the directory's entries on the medium. Some file systems keep no directory to sync
// (EINVAL): their entries are written already.
WriteOutcome sync_directory(int directory) {
    host::Descriptor readable(
        host::sys::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!readable.valid()) return failed(errno, "open the directory");
    if (host::sys::fsync(readable.get()) != 0 && errno != EINVAL)
        return failed(errno, "sync the directory");
    return {};
}
}  // namespace

WriteOutcome write_whole(int directory, const std::string& name, std::string_view bytes,
                         const struct stat* mode_from, Placement placement) {
    host::FinalAttributes attributes;
    attributes.mode = mode_from ? mode_from->st_mode & most_file_mode : most_file_mode;
    if (mode_from) attributes.group = mode_from->st_gid;
    attributes.umask = host::process_creation_mask();
    host::ReplacementFile file;  // a failure on the way takes the new file away again
    if (int error = file.create(directory, name.c_str())) return failed(error, "create");
    errno = 0;
    if (host::write_all(file.fd(), bytes.data(), bytes.size()) != bytes.size())
        return failed(errno != 0 ? errno : ENOSPC, "write");  // ENOSPC: it took no more
    if (int error = file.finish(attributes)) return failed(error, "sync");
    if (int error = file.put_in_place(placement == Placement::new_name_only)) {
        WriteOutcome outcome = failed(error, "rename");
        // Its temporary name is gone once the rename was made: the directory's sync failed.
        outcome.placed = file.temporary_name()[0] == '\0';
        if (outcome.placed) outcome.step = "sync the directory";
        return outcome;
    }
    return {};
}

WriteOutcome remove_name(int directory, const std::string& name) {
    if (host::sys::unlinkat(directory, name.c_str(), 0) != 0) return failed(errno, "remove");
    return sync_directory(directory);
}

}  // namespace deploy
