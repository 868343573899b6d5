/*
 * Repeats system calls that fail with EINTR, so that callers need not handle an interruption
 * themselves. Most wrappers hand their call to one template; poll has its own loop because its
 * timeout must shrink, and close is made just once. write_all builds on the write wrapper and adds
 * a loop over partial writes. Nothing is kept between calls, and errno stays as the failing call
 * left it.
 */
#include "host/system_calls.h"

#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat2

namespace host::sys {

namespace {
// Makes the call until it ends otherwise than by an interrupting signal.
template <typename Call>
auto again_while_interrupted(Call call) {
    for (;;) {
        auto result = call();
        // The result is tested first because errno means something only after -1. A read or write
        // interrupted after moving some bytes returns their count and is not repeated here, so no
        // byte is transferred twice.
        if (result != -1 || errno != EINTR) return result;
    }
}
}  // namespace

// The kernel uses mode only when the flags can create a file, so the default 0 does for other
// opens.
int open(const char* path, int flags, mode_t mode) {
    return again_while_interrupted([&] { return ::open(path, flags, mode); });
}

int openat(int directory, const char* path, int flags, mode_t mode) {
    return again_while_interrupted([&] { return ::openat(directory, path, flags, mode); });
}

int openat2(int directory, const char* path, const open_how& how) {
    return again_while_interrupted([&] {
        // The size tells the kernel which layout of open_how the caller was built with.
        return static_cast<int>(::syscall(SYS_openat2, directory, path, &how, sizeof how));
    });
}

ssize_t read(int fd, void* buffer, std::size_t size) {
    return again_while_interrupted([&] { return ::read(fd, buffer, size); });
}

ssize_t write(int fd, const void* bytes, std::size_t size) {
    return again_while_interrupted([&] { return ::write(fd, bytes, size); });
}

ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) {
    return again_while_interrupted([&] { return ::pread(fd, buffer, size, offset); });
}

ssize_t pwrite(int fd, const void* bytes, std::size_t size, off_t offset) {
    return again_while_interrupted([&] { return ::pwrite(fd, bytes, size, offset); });
}

int milliseconds_until(std::chrono::steady_clock::time_point deadline) {
    // Rounding down would turn 0.4 ms left into 0 and end a wait before its deadline; rounded up,
    // it becomes 1 ms.
    auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    // A passed deadline must not give a negative number, which poll takes as a wait without end.
    return left > 0 ? static_cast<int>(left) : 0;
}

int poll(pollfd* fds, nfds_t count, int timeout_ms) {
    if (timeout_ms < 0) return again_while_interrupted([&] { return ::poll(fds, count, -1); });
    // The deadline is fixed before the first wait: with a timeout of 100 ms and a signal after 30,
    // the repeat waits about 70.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int left = timeout_ms;
    for (;;) {
        int ready = ::poll(fds, count, left);
        if (ready != -1 || errno != EINTR) return ready;
        left = milliseconds_until(deadline);
    }
}

int ftruncate(int fd, off_t length) {
    return again_while_interrupted([&] { return ::ftruncate(fd, length); });
}

off_t lseek(int fd, off_t offset, int whence) {
    return again_while_interrupted([&] { return ::lseek(fd, offset, whence); });
}

int fstat(int fd, struct stat* info) {
    return again_while_interrupted([&] { return ::fstat(fd, info); });
}

int fstatat(int directory, const char* path, struct stat* info, int flags) {
    return again_while_interrupted([&] { return ::fstatat(directory, path, info, flags); });
}

// The target comes without a closing zero byte, and a result equal to size can mean that it was
// cut.
ssize_t readlinkat(int directory, const char* path, char* buffer, std::size_t size) {
    return again_while_interrupted([&] { return ::readlinkat(directory, path, buffer, size); });
}

ssize_t getdents64(int fd, void* buffer, std::size_t size) {
    return again_while_interrupted([&] { return ::getdents64(fd, buffer, size); });
}

int tcgetattr(int fd, termios* modes) {
    return again_while_interrupted([&] { return ::tcgetattr(fd, modes); });
}

int tcsetattr(int fd, int when, const termios* modes) {
    return again_while_interrupted([&] { return ::tcsetattr(fd, when, modes); });
}

int tcflush(int fd, int queue) {
    return again_while_interrupted([&] { return ::tcflush(fd, queue); });
}

int ioctl(int fd, unsigned long request, void* argument) {
    return again_while_interrupted([&] { return ::ioctl(fd, request, argument); });
}

int fchmod(int fd, mode_t mode) {
    return again_while_interrupted([&] { return ::fchmod(fd, mode); });
}

int fchown(int fd, uid_t owner, gid_t group) {
    return again_while_interrupted([&] { return ::fchown(fd, owner, group); });
}

int fsync(int fd) {
    return again_while_interrupted([&] { return ::fsync(fd); });
}

int syncfs(int fd) {
    return again_while_interrupted([&] { return ::syncfs(fd); });
}

// A rename without flags is the one every kernel and file system has (renameat).
int renameat(int old_directory, const char* old_name, int new_directory, const char* new_name,
             unsigned flags) {
    return again_while_interrupted([&] {
        return flags == 0 ? ::renameat(old_directory, old_name, new_directory, new_name)
                          : ::renameat2(old_directory, old_name, new_directory, new_name, flags);
    });
}

int unlinkat(int directory, const char* path, int flags) {
    return again_while_interrupted([&] { return ::unlinkat(directory, path, flags); });
}

int faccessat(int directory, const char* path, int mode, int flags) {
    return again_while_interrupted([&] { return ::faccessat(directory, path, mode, flags); });
}

// Without LOCK_NB this waits until the lock is free, and a handled signal does not end the wait.
int flock(int fd, int operation) {
    return again_while_interrupted([&] { return ::flock(fd, operation); });
}

// The copy shares the file offset and status flags with fd, so a seek through one moves the other.
int duplicate(int fd) {
    return again_while_interrupted([&] { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); });
}

// Fewer bytes than asked are no failure here; the caller compares the result with size, as
// random_small_hex_digits does.
ssize_t getrandom(void* buffer, std::size_t size, unsigned flags) {
    return again_while_interrupted([&] { return ::getrandom(buffer, size, flags); });
}

int close(int fd) {
    if (::close(fd) == 0 || errno == EINTR) return 0;
    return -1;
}

}  // namespace host::sys

namespace host {

std::size_t write_all(int fd, const char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = sys::write(fd, bytes + done, size - done);
        // A result of 0 ends the loop too, as it would otherwise spin without progress. After a
        // short write, say 1000 of 4096 bytes, the next call starts at byte 1000 with 3096 left.
        // On a non-blocking descriptor a full pipe also ends it, with EAGAIN.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace host
