#include "host/files/replacement_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "host/character_types.h"
#include "host/system_calls.h"

namespace host {

namespace {
constexpr char temporary_prefix[] = "~PW";
constexpr std::size_t prefix_length = sizeof temporary_prefix - 1;
constexpr std::size_t process_digits = 5;  // 36^5 is above the largest process number, 2^22
constexpr std::size_t random_digits = 3;
static_assert(prefix_length + process_digits + 1 + random_digits == temporary_name_length);
constexpr char base36_digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr unsigned base = sizeof base36_digits - 1;
// Nobody but the writer may open the file while it is written.
constexpr mode_t unfinished_mode = 0600;
// A name taken meanwhile is tried again with new random digits.
constexpr int naming_attempts = 8;
// More files unfinished at once than any program here writes.
constexpr int most_unfinished_files = 256;
constexpr std::size_t listing_buffer_size = 8192;

// Where the end by a signal finds the unfinished files: a slot is in use while its directory is
// not -1, and its name is written before its directory.
struct Slot {
    std::atomic<int> directory{-1};
    char name[temporary_name_length + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);
Slot g_slots[most_unfinished_files];

int claim_slot(int directory, const char* name) {
    for (int i = 0; i < most_unfinished_files; ++i) {
        Slot& slot = g_slots[i];
        if (slot.directory.load(std::memory_order_acquire) != -1) continue;
        std::memcpy(slot.name, name, temporary_name_length + 1);
        slot.directory.store(directory, std::memory_order_release);
        return i;
    }
    return -1;
}

void release_slot(int& slot) {
    if (slot >= 0) g_slots[slot].directory.store(-1, std::memory_order_release);
    slot = -1;
}

bool is_ours_unfinished(const char* name) {
    for (const Slot& slot : g_slots)
        if (slot.directory.load(std::memory_order_acquire) != -1 &&
            equal_ignoring_ascii_case(slot.name, name))
            return true;
    return false;
}

int digit_value(char c) {
    const char* at = std::strchr(base36_digits, ascii_upper(c));
    return c != '\0' && at ? static_cast<int>(at - base36_digits) : -1;
}

// The random part: from the kernel's random source, or, where it gives none, from the clock.
void random_part(char* out) {
    unsigned char bytes[random_digits];
    if (sys::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        for (std::size_t i = 0; i < random_digits; ++i)
            bytes[i] = static_cast<unsigned char>(now.tv_nsec >> (8 * i));
    }
    for (std::size_t i = 0; i < random_digits; ++i) out[i] = base36_digits[bytes[i] % base];
}

void make_temporary_name(char* name) {
    std::memcpy(name, temporary_prefix, prefix_length);
    auto process = static_cast<unsigned long>(::getpid());
    for (std::size_t i = process_digits; i-- > 0; process /= base)
        name[prefix_length + i] = base36_digits[process % base];
    name[prefix_length + process_digits] = '.';
    random_part(name + prefix_length + process_digits + 1);
    name[temporary_name_length] = '\0';
}

// Whether the process that made a temporary file still runs: one of another user counts as
// running (EPERM), and so does a process whose number was given again; only this process knows
// which of its own names are live.
bool made_by_live_process(const char* name, pid_t process) {
    if (process == ::getpid()) return is_ours_unfinished(name);
    return ::kill(process, 0) == 0 || errno == EPERM;
}

// Removes the leftovers of ended runs from the directory: regular files of the user's own with
// one name, under a temporary name whose process has ended.
void remove_leftovers(int directory) {
    int listing_fd = sys::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing_fd < 0) return;  // a directory that may only be searched keeps them
    alignas(dirent64) char listing[listing_buffer_size];
    for (;;) {
        ssize_t length = sys::getdents64(listing_fd, listing, sizeof listing);
        if (length <= 0) break;
        for (ssize_t at = 0; at < length;) {
            const auto* entry = reinterpret_cast<const dirent64*>(listing + at);
            at += entry->d_reclen;
            pid_t process = 0;
            if (!is_temporary_name(entry->d_name, process) ||
                made_by_live_process(entry->d_name, process))
                continue;
            struct stat info;
            if (sys::fstatat(directory, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(info.st_mode) && info.st_uid == ::geteuid() && info.st_nlink == 1)
                sys::unlinkat(directory, entry->d_name, 0);
        }
    }
    sys::close(listing_fd);
}

// Puts the directory's entries on the medium: through a readable descriptor of it, or, in a
// directory the user may search but not read, with the whole file system of `file`. Any other
// failure to open it is a sync that failed.
int sync_directory(int directory, int file) {
    int fd = sys::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != EACCES && errno != EPERM) return errno;
        return sys::syncfs(file) == 0 ? 0 : errno;
    }
    // Some file systems keep no directory to sync (EINVAL): their entries are written already.
    int error = sys::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    sys::close(fd);
    return error;
}

// The rename that puts the file in place of a name that is to hold nothing, where the file system
// cannot rename only where nothing is (FUSE file systems without the flag): it looks that nothing
// is there, then renames.
int rename_where_nothing_is(int directory, const char* from, const char* to) {
    if (sys::renameat(directory, from, directory, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    struct stat info;
    if (sys::fstatat(directory, to, &info, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return sys::renameat(directory, from, directory, to) == 0 ? 0 : errno;
}
}  // namespace

bool is_temporary_name(const char* name, pid_t& process) {
    if (std::strlen(name) != temporary_name_length) return false;
    for (std::size_t i = 0; i < prefix_length; ++i)
        if (ascii_upper(name[i]) != temporary_prefix[i]) return false;
    long number = 0;
    for (std::size_t i = prefix_length; i < temporary_name_length; ++i) {
        if (i == prefix_length + process_digits) {
            if (name[i] != '.') return false;
            continue;
        }
        int value = digit_value(name[i]);
        if (value < 0) return false;
        if (i < prefix_length + process_digits) number = number * base + value;
    }
    process = static_cast<pid_t>(number);
    return true;
}

mode_t process_creation_mask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

int ReplacementFile::create(int directory, const char* name) {
    discard();
    if (std::strlen(name) > NAME_MAX) return ENAMETOOLONG;
    std::strcpy(name_, name);
    directory_ = sys::duplicate(directory);
    if (directory_ < 0) return errno;
    remove_leftovers(directory_);
    for (int attempt = 0; attempt < naming_attempts; ++attempt) {
        make_temporary_name(temporary_);
        int fd = sys::openat(directory_, temporary_,
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                             unfinished_mode);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            temporary_[0] = '\0';
            return errno;
        }
        file_ = fd;
        slot_ = claim_slot(directory_, temporary_);
        if (slot_ < 0) {
            discard();
            return EMFILE;
        }
        return 0;
    }
    temporary_[0] = '\0';
    return EEXIST;
}

int ReplacementFile::finish(const FinalAttributes& attributes) {
    mode_t mode = (attributes.mode & ~attributes.umask) | S_IWUSR;
    if (attributes.group) {
        struct stat info;
        if (sys::fstat(file_, &info) != 0) return errno;
        if (info.st_gid != *attributes.group && sys::fchown(file_, -1, *attributes.group) != 0)
            mode &= ~static_cast<mode_t>(S_IRWXG);
    }
    // Where the file system decides the modes (FAT), the file keeps what it was given.
    if (sys::fchmod(file_, mode) != 0 && errno == EIO) return EIO;
    return sys::fsync(file_) == 0 ? 0 : errno;
}

int ReplacementFile::put_in_place(bool only_where_nothing_is) {
    int error = only_where_nothing_is ? rename_where_nothing_is(directory_, temporary_, name_)
                : sys::renameat(directory_, temporary_, directory_, name_) == 0 ? 0
                                                                                : errno;
    if (error != 0) return error;
    release_slot(slot_);
    temporary_[0] = '\0';
    error = sync_directory(directory_, file_);
    int closed = sys::close(file_) == 0 ? 0 : errno;
    file_ = -1;
    return error != 0 ? error : closed;
}

int ReplacementFile::replace(const FinalAttributes& attributes, bool only_where_nothing_is) {
    if (int error = finish(attributes)) return error;
    return put_in_place(only_where_nothing_is);
}

void ReplacementFile::discard() {
    if (temporary_[0] != '\0') sys::unlinkat(directory_, temporary_, 0);
    temporary_[0] = '\0';
    release_slot(slot_);
    if (file_ >= 0) sys::close(file_);
    file_ = -1;
    if (directory_ >= 0) sys::close(directory_);
    directory_ = -1;
}

void remove_unfinished_files() noexcept {
    for (Slot& slot : g_slots) {
        int directory = slot.directory.load(std::memory_order_acquire);
        if (directory >= 0) sys::unlinkat(directory, slot.name, 0);
    }
}

}  // namespace host
