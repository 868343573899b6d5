// The system calls of the host layer, each made again when a signal interrupted it. A signal
// that is caught and returns (a window change, a continue, a handler added later) must never
// lose a byte or turn into a DOS failure; this is the one place that sees to it. Each wrapper
// takes and returns what the call it stands for does (-1 and errno for a failure).
// Async-signal-safe, poll and write_all excepted where noted.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>

namespace host::sys {

int open(const char* path, int flags, mode_t mode = 0);
int openat(int directory, const char* path, int flags, mode_t mode = 0);
// openat2(2), which the C library may not wrap; ENOSYS where the kernel has none.
int openat2(int directory, const char* path, const open_how& how);
ssize_t read(int fd, void* buffer, std::size_t size);
ssize_t write(int fd, const void* bytes, std::size_t size);
ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset);
ssize_t pwrite(int fd, const void* bytes, std::size_t size, off_t offset);
// Waits at most `timeout_ms` in all (negative: without end), however often interrupted. Not
// async-signal-safe: it reads the clock.
int poll(pollfd* fds, nfds_t count, int timeout_ms);
// The timeout of a poll that is to end at `deadline`: its milliseconds, rounded up, and 0 once
// it has passed.
int milliseconds_until(std::chrono::steady_clock::time_point deadline);
int ftruncate(int fd, off_t length);
off_t lseek(int fd, off_t offset, int whence);
int fstat(int fd, struct stat* info);
int fstatat(int directory, const char* path, struct stat* info, int flags);
ssize_t readlinkat(int directory, const char* path, char* buffer, std::size_t size);
ssize_t getdents64(int fd, void* buffer, std::size_t size);
int tcgetattr(int fd, termios* modes);
int tcsetattr(int fd, int when, const termios* modes);
int tcflush(int fd, int queue);
// ioctl(2) with a request that takes a pointer.
int ioctl(int fd, unsigned long request, void* argument);
int faccessat(int directory, const char* path, int mode, int flags);
int fchmod(int fd, mode_t mode);
int fchown(int fd, uid_t owner, gid_t group);
int fsync(int fd);
int syncfs(int fd);
// renameat2(2): `flags` 0 replaces what the new name holds, RENAME_NOREPLACE fails with EEXIST
// where it holds anything.
int renameat(int old_directory, const char* old_name, int new_directory, const char* new_name,
             unsigned flags = 0);
int unlinkat(int directory, const char* path, int flags);
int flock(int fd, int operation);
// A second descriptor of the same open file, closed at exec.
int duplicate(int fd);
// Not async-signal-safe where the C library's getrandom is not.
ssize_t getrandom(void* buffer, std::size_t size, unsigned flags);

// Never made again: Linux releases the descriptor even when close reports EINTR, and a second
// close could release one that another part of the program has opened since. EINTR is taken
// as done; a failure reported late (a deferred write that found the disk full) is returned.
int close(int fd);

}  // namespace host::sys

namespace host {

// A descriptor that is closed with its owner.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) sys::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_ = -1;
};

// Writes every byte as far as the descriptor takes them; the bytes written, fewer than asked
// only when the descriptor refused more.
std::size_t write_all(int fd, const char* bytes, std::size_t size);

}  // namespace host
