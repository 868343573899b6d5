#include "host/files/unfinished_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/hex_digits.h"

namespace host {

namespace {
constexpr std::string_view unfinished_mark = ".unfinished-";
constexpr std::size_t random_digits = 8;  // hexadecimal digits of the name's random part
constexpr std::size_t listing_buffer_size = 8192;
// A name taken meanwhile (a leftover of an earlier process with this number, or a file
// that a removal of leftovers is taking away) is tried again with new random digits.
constexpr int naming_attempts = 8;
// More files unfinished at once than any program here writes.
constexpr int most_unfinished_files = 256;

// Where the end by a signal finds the unfinished files: a slot is in use while its directory is
// not -1, and its name is written before its directory.
struct Slot {
    std::atomic<int> directory{-1};
    char name[NAME_MAX + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);
Slot g_slots[most_unfinished_files];

int claim_slot(int directory, const std::string& name) {
    if (name.size() > NAME_MAX) return -1;
    for (int i = 0; i < most_unfinished_files; ++i) {
        Slot& slot = g_slots[i];
        if (slot.directory.load(std::memory_order_acquire) != -1) continue;
        std::memcpy(slot.name, name.c_str(), name.size() + 1);
        slot.directory.store(directory, std::memory_order_release);
        return i;
    }
    return -1;
}

void release_slot(int& slot) {
    if (slot >= 0) g_slots[slot].directory.store(-1, std::memory_order_release);
    slot = -1;
}

std::string prefix_for(std::string_view name) {
    std::string prefix = ".";
    prefix += name;
    prefix += unfinished_mark;
    return prefix;
}

// Whether `entry` is the name of an unfinished file for the name whose prefix this is:
// the prefix, the number of a process, a dash and the random digits.
bool is_unfinished_name(std::string_view entry, std::string_view prefix) {
    if (entry.size() <= prefix.size() || entry.substr(0, prefix.size()) != prefix) return false;
    std::string_view rest = entry.substr(prefix.size());
    auto dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos) return false;
    std::string_view process = rest.substr(0, dash), digits = rest.substr(dash + 1);
    if (process.find_first_not_of("0123456789") != std::string_view::npos) return false;
    return digits.size() == random_digits &&
           digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The names of the directory's entries that are unfinished files for the prefix; none where
// the directory cannot be listed.
std::vector<std::string> unfinished_entries(int directory, std::string_view prefix) {
    std::vector<std::string> found;
    if (sys::lseek(directory, 0, SEEK_SET) < 0) return found;
    alignas(dirent64) char listing[listing_buffer_size];
    for (;;) {
        ssize_t length = sys::getdents64(directory, listing, sizeof listing);
        if (length <= 0) return found;
        for (ssize_t at = 0; at < length;) {
            const auto* entry = reinterpret_cast<const dirent64*>(listing + at);
            at += entry->d_reclen;
            if (is_unfinished_name(entry->d_name, prefix)) found.emplace_back(entry->d_name);
        }
    }
}

// Removes the leftover unless it is another's file or a live run holds it locked. The lock is
// taken before the entry is checked once more and removed, and a run that creates an
// unfinished file locks it and then checks that its name is still its own: so a file is never
// taken away from a run that lives.
void remove_leftover(int directory, const std::string& name) {
    int fd = sys::openat(directory, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)  // a file of mode 0200, say, as its boot file had
        fd = sys::openat(directory, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    Descriptor leftover(fd);
    struct stat info, entry;
    if (sys::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return;
    if (sys::flock(fd, LOCK_EX | LOCK_NB) != 0) return;  // alive
    if (sys::fstatat(directory, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        entry.st_dev != info.st_dev || entry.st_ino != info.st_ino)
        return;
    sys::unlinkat(directory, name.c_str(), 0);
}

// Puts the directory's entries on the medium: through a readable descriptor of it, or, in a
// directory the user may search but not read, with the whole file system of `file`.
int sync_directory(int directory, int file) {
    Descriptor readable(sys::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!readable.valid()) return sys::syncfs(file) == 0 ? 0 : errno;
    if (sys::fsync(readable.get()) == 0) return 0;
    // Some file systems keep no directory to sync (EINVAL): their entries are written already.
    return errno == EINVAL ? 0 : errno;
}
}  // namespace

int UnfinishedFile::begin(int directory, std::string_view name, mode_t mode) {
    discard();
    int copy = sys::duplicate(directory);
    if (copy < 0) return errno;
    directory_.reset(copy);
    name_ = name;
    std::string prefix = prefix_for(name);
    for (const std::string& leftover : unfinished_entries(copy, prefix))
        remove_leftover(copy, leftover);
    return create(mode);
}

int UnfinishedFile::create(mode_t mode) {
    const std::string prefix = prefix_for(name_) + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < naming_attempts; ++attempt) {
        std::string candidate = prefix + random_small_hex_digits(random_digits);
        int fd = sys::openat(directory_.get(), candidate.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return errno;
        Descriptor file(fd);
        // Locked, and still under its name: no removal of leftovers takes it from now on. A
        // removal holds it already (EWOULDBLOCK), and takes it away. Where the file system has
        // no locks, no removal can take a file either.
        if (sys::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) continue;
        struct stat info, entry;
        bool kept =
            sys::fstat(fd, &info) == 0 &&
            sys::fstatat(directory_.get(), candidate.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            entry.st_dev == info.st_dev && entry.st_ino == info.st_ino;
        if (!kept) continue;
        slot_ = claim_slot(directory_.get(), candidate);
        if (slot_ < 0) {
            sys::unlinkat(directory_.get(), candidate.c_str(), 0);
            return EMFILE;
        }
        file_ = std::move(file);
        unfinished_name_ = std::move(candidate);
        return 0;
    }
    return EEXIST;
}

int UnfinishedFile::sync() {
    return sys::fsync(file_.get()) == 0 ? 0 : errno;
}

int UnfinishedFile::put_in_place(bool only_where_nothing_is) {
    unsigned flags = only_where_nothing_is ? RENAME_NOREPLACE : 0;
    if (sys::renameat(directory_.get(), unfinished_name_.c_str(), directory_.get(), name_.c_str(),
                      flags) != 0)
        return errno;
    release_slot(slot_);
    unfinished_name_.clear();
    int error = sync_directory(directory_.get(), file_.get());
    int closed = sys::close(file_.release()) == 0 ? 0 : errno;
    return error != 0 ? error : closed;
}

void UnfinishedFile::discard() {
    if (!unfinished_name_.empty()) sys::unlinkat(directory_.get(), unfinished_name_.c_str(), 0);
    release_slot(slot_);
    unfinished_name_.clear();
    file_.reset();
}

void remove_unfinished_files() noexcept {
    for (Slot& slot : g_slots) {
        int directory = slot.directory.load(std::memory_order_acquire);
        if (directory >= 0) sys::unlinkat(directory, slot.name, 0);
    }
}

}  // namespace host
