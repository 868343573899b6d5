/*
 * Serves one directory of a mounted file system through a single descriptor, locked while it is
 * open. Reading the boot file or PWTEMP.BAT records its status and keeps the file open;
 * check_unchanged and remove_result later compare what the name then holds with that record, so
 * the reading has to come first. Names are matched by find_name against a fresh listing, and the
 * spelling found there is the one used for opening and for messages. Writes go through
 * write_whole, whose outcome becomes a plain Failure, or NotOnMedium once the new file has its
 * name.
 */
#include "deploy/directory_medium.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "deploy/failure.h"
#include "deploy/medium_names.h"
#include "deploy/report_codes.h"
#include "deploy/whole_file.h"
#include "host/files/dos_names.h"
#include "host/system_calls.h"

namespace deploy {

namespace {
constexpr std::size_t listing_buffer_size = 8192;
constexpr std::size_t read_chunk = 65536;

// Gives the names as the medium spells them, without "." and "..". The rewind makes it repeatable:
// an earlier listing leaves the descriptor's position at the end, where getdents64 would give
// nothing.
std::vector<std::string> entry_names(int directory) {
    std::vector<std::string> names;
    if (host::sys::lseek(directory, 0, SEEK_SET) < 0)
        throw Failure("cannot list a directory: " + explain_system_error(errno));
    // The kernel packs records of varying length into this buffer. The alignment lets them be read
    // in place as dirent64, and d_reclen, padding included, leads to the next one.
    alignas(dirent64) char listing[listing_buffer_size];
    for (;;) {
        ssize_t length = host::sys::getdents64(directory, listing, sizeof listing);
        if (length < 0) throw Failure("cannot list a directory: " + explain_system_error(errno));
        if (length == 0) return names;
        for (ssize_t at = 0; at < length;) {
            const auto* entry = reinterpret_cast<const dirent64*>(listing + at);
            at += entry->d_reclen;
            std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
    }
}

// Size and modification time are compared besides device and inode, so a file rewritten in place
// counts as changed too. A new mode or owner alone does not.
bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Reads the whole file of the descriptor.
bool read_all(int fd, std::string& bytes) {
    std::string chunk(read_chunk, '\0');
    for (;;) {
        // A read may give less than was asked for; only 0 means the end. A file of 150000 bytes
        // takes at least three reads with data and a last one that gives 0.
        ssize_t got = host::sys::read(fd, chunk.data(), chunk.size());
        if (got < 0) return false;
        if (got == 0) return true;
        bytes.append(chunk, 0, static_cast<std::size_t>(got));
    }
}

class DirectoryMedium : public Medium {
  public:
    DirectoryMedium(host::Descriptor directory, std::string where)
        : directory_(std::move(directory)), where_(std::move(where)) {}

    std::string where() const override { return where_; }
    std::string shown(const std::string& name) const override { return where_ + "/" + name; }

    std::vector<std::string> names() override { return entry_names(directory_.get()); }

    std::optional<FileOnMedium> read_boot_file() override {
        std::optional<std::string> name = find_name(names(), boot_file_name);
        if (!name) return std::nullopt;
        const std::string shown = this->shown(*name);
        // O_NOFOLLOW turns a symbolic link into the ELOOP answered below. O_NONBLOCK keeps the
        // open from waiting when the name belongs to a FIFO, which the S_ISREG test then refuses.
        host::Descriptor file(host::sys::openat(directory_.get(), name->c_str(),
                                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!file.valid() && errno == ELOOP)
            throw Failure(shown +
                          " is a symbolic link: pwdeploy replaces only a boot file that "
                          "is a file of its own; put the file itself there");
        if (!file.valid())
            throw Failure("cannot read " + shown + ": " + explain_system_error(errno));
        struct stat status;
        if (host::sys::fstat(file.get(), &status) != 0)
            throw Failure("cannot read " + shown + ": " + explain_system_error(errno));
        if (!S_ISREG(status.st_mode))
            throw Failure(shown +
                          " is not a file: remove it or give pwdeploy the right boot "
                          "directory");
        // A new file put under this name would leave the other names with the old contents.
        if (status.st_nlink > 1)
            throw Failure(shown +
                          " has more than one name (hard links): pwdeploy replaces only "
                          "a boot file of one name; copy it (cp) to stand alone");
        // The mode bit itself is tested, not whether this user may write, so a file of mode 0444
        // is refused for root as well.
        if ((status.st_mode & S_IWUSR) == 0)
            throw Failure(shown +
                          " is read-only (on a FAT medium, its read-only attribute): "
                          "make it writable first (chmod u+w, or mattrib -r)");
        FileOnMedium boot{*name, {}};
        if (!read_all(file.get(), boot.bytes))
            throw Failure("cannot read " + shown + ": " + explain_system_error(errno));
        // The status was taken before the bytes were read, so a change made during the reading
        // also shows in check_unchanged.
        boot_status_ = status;
        boot_file_ = std::move(file);
        return boot;
    }

    PwbootDrive pwboot_drive(const std::string&, const std::optional<FileOnMedium>&) override {
        // pwboot opens its drive at start through this very directory, whatever is renamed
        // meanwhile; without /proc, by its path.
        struct stat ours, seen;
        // This path only tests, inside pwdeploy, that /proc leads back to the same directory. The
        // path returned has the descriptor number meant for pwboot instead; a -1 in its place
        // means there is no descriptor to hand over.
        const std::string handed = "/proc/self/fd/" + std::to_string(directory_.get());
        if (host::sys::fstat(directory_.get(), &ours) == 0 && ::stat(handed.c_str(), &seen) == 0 &&
            ours.st_dev == seen.st_dev && ours.st_ino == seen.st_ino)
            return {"/proc/self/fd/" + std::to_string(pwboot_drive_descriptor), directory_.get()};
        return {where_, -1};
    }

    FileOnMedium read_result() override {
        std::optional<std::string> name = find_name(names(), result_file_name);
        if (!name) throw Failure("pwboot left no PWTEMP.BAT in " + where_ + ": run pwdeploy again");
        const std::string shown = this->shown(*name);
        host::Descriptor file(host::sys::openat(directory_.get(), name->c_str(),
                                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat status;
        if (!file.valid() || host::sys::fstat(file.get(), &status) != 0)
            throw Failure("cannot read " + shown + ": " + explain_system_error(errno));
        // pwboot runs as pwdeploy's user and makes a file of one name, so anything else did not
        // come from this run. This is a stop by a check, with exit status 1, where a failed read
        // gives 2.
        if (!S_ISREG(status.st_mode) || status.st_nlink != 1 || status.st_uid != ::geteuid())
            throw stop(shown +
                       " is not the file pwboot wrote (another user's, a link or no "
                       "file): remove it and run pwdeploy again");
        FileOnMedium result{*name, {}};
        if (!read_all(file.get(), result.bytes))
            throw Failure("cannot read " + shown + ": " + explain_system_error(errno));
        // remove_result deletes only a file that still matches this status.
        result_status_ = status;
        result_file_ = std::move(file);
        return result;
    }

    bool add_file(const std::string& name, std::string_view bytes,
                  const struct stat* mode_from) override {
        WriteOutcome outcome =
            write_whole(directory_.get(), name, bytes, mode_from, Placement::new_name_only);
        // Only a name found taken at the rename is an answer to the caller, which can then try
        // another name. The same error from another step is a failure.
        if (outcome.error == EEXIST && outcome.step == "rename") return false;
        fail_unless(outcome, name);
        return true;
    }

    void replace_file(const std::string& name, std::string_view bytes,
                      const struct stat* mode_from) override {
        fail_unless(write_whole(directory_.get(), name, bytes, mode_from, Placement::replace),
                    name);
    }

    void check_unchanged(const std::optional<FileOnMedium>& boot_file) override {
        std::optional<std::string> name = find_name(names(), boot_file_name);
        struct stat now;
        // With a boot file read before, the name must have the same spelling, even in case, and
        // the same status; with none before, there must still be none. A name that is gone
        // compares unequal, so it is not dereferenced.
        bool unchanged = boot_file ? name == boot_file->name &&
                                         host::sys::fstatat(directory_.get(), name->c_str(), &now,
                                                            AT_SYMLINK_NOFOLLOW) == 0 &&
                                         boot_status_ && same_file(now, *boot_status_)
                                   : !name;
        boot_file_.reset();  // before the new file takes its name
        if (!unchanged)
            throw Failure("the boot file in " + where_ +
                          " changed while pwdeploy ran: run pwdeploy again");
    }

    void remove_result() override {
        std::optional<std::string> name = find_name(names(), result_file_name);
        struct stat now;
        const bool ours =
            name &&
            host::sys::fstatat(directory_.get(), name->c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            same_file(now, result_status_);
        // Closed only after the comparison, since the open file is what keeps its inode number
        // comparable.
        result_file_.reset();
        if (!ours) return;  // not pwboot's any more: someone else's to remove
        WriteOutcome outcome = remove_name(directory_.get(), *name);
        if (!outcome.ok())
            throw Failure("cannot remove " + shown(*name) + " (" + std::string(outcome.step) +
                          ": " + explain_system_error(outcome.error) + ")");
    }

    // The pointer leads into this object, so it must not outlive the medium; it is null until a
    // boot file has been read.
    const struct stat* boot_file_status() const override {
        return boot_status_ ? &*boot_status_ : nullptr;
    }

  private:
    // `placed` decides the kind of failure: with it the name already holds the new file, and the
    // caller must not take the old one to be still there.
    void fail_unless(const WriteOutcome& outcome, const std::string& name) const {
        if (outcome.ok()) return;
        if (outcome.placed)
            throw NotOnMedium("cannot put " + shown(name) + " on the medium (" +
                              std::string(outcome.step) +
                              "): " + explain_system_error(outcome.error));
        throw Failure("cannot write " + shown(name) + " (" + std::string(outcome.step) +
                      "): " + explain_system_error(outcome.error));
    }

    // The lock belongs to this open directory: it lasts until this descriptor and every copy
    // inherited by a child are closed.
    host::Descriptor directory_;
    std::string where_;
    std::optional<struct stat> boot_status_;
    struct stat result_status_ {};
    // The boot file and PWTEMP.BAT stay open from their reading until the check that their names
    // still hold them: a FAT driver numbers an inode anew when it reads it again after the kernel
    // let it go (memory pressure while the user answers), and an open file keeps it.
    host::Descriptor boot_file_;
    host::Descriptor result_file_;
};

// The path the user typed may lead through symbolic links. A component beneath it may not, as a
// link there could lead off the medium.
host::Descriptor open_directory(int from, const std::string& name, const std::string& shown) {
    host::Descriptor directory(host::sys::openat(
        from, name.c_str(),
        O_RDONLY | O_DIRECTORY | O_CLOEXEC | (from == AT_FDCWD ? 0 : O_NOFOLLOW)));
    if (!directory.valid())
        throw Failure("cannot open the directory " + shown + ": " + explain_system_error(errno));
    return directory;
}
}  // namespace

std::unique_ptr<Medium> open_directory_medium(const std::string& path,
                                              const std::string& boot_directory) {
    host::Descriptor directory = open_directory(AT_FDCWD, path, path);
    // Trailing slashes go, but a lone "/" stays: "/mnt/c//" becomes "/mnt/c". With a component
    // "boot" found as "BOOT", messages then show "/mnt/c/BOOT".
    std::string where = path;
    while (where.size() > 1 && where.back() == '/') where.pop_back();
    for (std::string_view component : host::dos_path_components(boot_directory)) {
        std::optional<std::string> name = find_name(entry_names(directory.get()), component);
        if (!name)
            throw Failure("there is no directory " + std::string(component) + " in " + where +
                          ": name the boot directory with --directory as it is on the medium");
        where += "/" + *name;
        directory = open_directory(directory.get(), *name, where);
    }
    // Two installs at once in one boot directory would take each other's PWTEMP.BAT.
    if (host::sys::flock(directory.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        throw Failure("another pwdeploy is installing in " + where + ": wait until it has ended");
    // Only a lock held by another run stops the install; a file system that cannot lock does not.
    return std::make_unique<DirectoryMedium>(std::move(directory), std::move(where));
}

}  // namespace deploy
