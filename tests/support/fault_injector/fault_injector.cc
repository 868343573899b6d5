// A fault injector for the end-to-end tests, preloaded into a program (LD_PRELOAD): it counts
// the program's calls of the C library's system call functions, kind by kind, and makes the
// N-th call of one kind fail as the test asks, set by the environment:
//   PW_FAULT_CALL    the kind: open, openat, openat2, read, write, pread, pwrite, close,
//                    ftruncate, lseek, fstat, fstatat, readlinkat, getdents, poll, fsync,
//                    syncfs, renameat, unlinkat, flock, fchmod, fchown
//   PW_FAULT_AT      N, counted from 1
//   PW_FAULT_ERRNO   the errno the call fails with (a number)
//   PW_FAULT_SHORT   1: a read or write moves half the bytes asked instead (at least one)
//   PW_FAULT_STICKY  1: every later call of the kind fails as well, but for those on a name
//                    that holds PW_FAULT_SPARE, or on a file or name in a directory whose name
//                    holds it (the test's screen dump, say)
//   PW_FAULT_SIGNAL  a signal's number: the N-th call sends it to the program instead of
//                    failing, before the call is made (9, SIGKILL: a run killed just there)
//   PW_FAULT_TRACE   a file that gets one line a call: kind, index and what it was called on
//   PW_FAULT_MEMORY  1: the N-th call is made, but memory runs out there: the next malloc
//                    fails (ENOMEM), and with PW_FAULT_STICKY every later one too
//   PW_FAULT_CRASH   segv, fpe, ill or abort: a read of standard input that gets the byte '!'
//                    faults there, in a way the kernel signals (a read of address 0, a division
//                    by zero, an illegal instruction) or by abort; independent of the above
//   PW_FAULT_PROGRAM the name of the one program that the settings are for (pwdeploy, say,
//                    whose pwboot gets the same environment): in any other program the
//                    injector counts, traces and fails nothing
// A call is traced by what it was made on: a path as the call names it (its last component),
// and a descriptor by its number and what it was opened on; a name opened or looked up in a
// directory that a descriptor holds is shown after that directory's last component
// ("c/PWTEMP.BAT"). A failing close closes the descriptor all the same, as Linux does; any other
// failing call does nothing. The injector's own calls go straight to the C library.
#include <dlfcn.h>
#include <errno.h>  // program_invocation_short_name
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Kind {
    open_call,
    openat_call,
    openat2_call,
    read_call,
    write_call,
    pread_call,
    pwrite_call,
    close_call,
    ftruncate_call,
    lseek_call,
    fstat_call,
    fstatat_call,
    readlinkat_call,
    getdents_call,
    poll_call,
    fsync_call,
    syncfs_call,
    renameat_call,
    unlinkat_call,
    flock_call,
    fchmod_call,
    fchown_call,
    kind_count,
};

constexpr const char* kind_names[kind_count] = {
    "open",      "openat",   "openat2",  "read",    "write",      "pread",    "pwrite", "close",
    "ftruncate", "lseek",    "fstat",    "fstatat", "readlinkat", "getdents", "poll",   "fsync",
    "syncfs",    "renameat", "unlinkat", "flock",   "fchmod",     "fchown",
};

constexpr int tracked_descriptors = 1024;
constexpr std::size_t name_length = 48;

// The C library's function of that name, the one the program would have called.
template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using OpenAt = int (*)(int, const char*, int, ...);
using Write = ssize_t (*)(int, const void*, std::size_t);

struct Plan {
    int kind = -1;
    long at = 0;
    int error = 0;
    bool short_transfer = false;
    bool sticky = false;
    int signal = 0;
    bool memory = false;
    bool memory_out = false;  // set at the N-th call with PW_FAULT_MEMORY
    const char* spare = nullptr;
    const char* crash = nullptr;
    int trace = -1;
    long counts[kind_count] = {};
    // What each descriptor was opened on, for the trace.
    char names[tracked_descriptors][name_length] = {};

    Plan() {
        const char* only = std::getenv("PW_FAULT_PROGRAM");
        if (only && std::strcmp(only, program_invocation_short_name) != 0) return;
        const char* call = std::getenv("PW_FAULT_CALL");
        for (int k = 0; call && k < kind_count; ++k)
            if (std::strcmp(call, kind_names[k]) == 0) kind = k;
        if (const char* at_text = std::getenv("PW_FAULT_AT")) at = std::atol(at_text);
        if (const char* error_text = std::getenv("PW_FAULT_ERRNO")) error = std::atoi(error_text);
        short_transfer = std::getenv("PW_FAULT_SHORT") != nullptr;
        sticky = std::getenv("PW_FAULT_STICKY") != nullptr;
        memory = std::getenv("PW_FAULT_MEMORY") != nullptr;
        spare = std::getenv("PW_FAULT_SPARE");
        crash = std::getenv("PW_FAULT_CRASH");
        if (const char* signal_text = std::getenv("PW_FAULT_SIGNAL"))
            signal = std::atoi(signal_text);
        std::snprintf(names[STDIN_FILENO], name_length, "standard input");
        std::snprintf(names[STDOUT_FILENO], name_length, "standard output");
        std::snprintf(names[STDERR_FILENO], name_length, "standard error");
        if (const char* path = std::getenv("PW_FAULT_TRACE"))
            trace = next<OpenAt>("openat")(AT_FDCWD, path,
                                           O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }
};

// Made when the library is loaded, before the program starts.
Plan g_plan;

Plan& plan() {
    return g_plan;
}

const char* name_of(int fd) {
    if (fd < 0 || fd >= tracked_descriptors || plan().names[fd][0] == '\0') return "?";
    return plan().names[fd];
}

const char* last_component(const char* path) {
    const char* base = std::strrchr(path, '/');
    return base && base[1] ? base + 1 : path;
}

// A name as a call in `directory` names it: after the directory's last component, where the
// directory is a descriptor the injector knows.
void name_in(int directory, const char* path, char* out, std::size_t size) {
    bool known = directory >= 0 && directory < tracked_descriptors && path[0] != '/' &&
                 plan().names[directory][0] != '\0';
    if (known)
        std::snprintf(out, size, "%s/%s", last_component(plan().names[directory]),
                      last_component(path));
    else
        std::snprintf(out, size, "%s", last_component(path));
}

void note_opened(int fd, int directory, const char* path, int flags) {
    if (fd < 0 || fd >= tracked_descriptors) return;
    char name[name_length];
    name_in(directory, path, name, sizeof name);
    std::snprintf(plan().names[fd], name_length, "%s%s", name,
                  (flags & O_CREAT) != 0 ? "(created)" : "");
}

enum class Fault { none, error, short_transfer };

// Counts the call and traces it; gives the fault it meets.
Fault meet(Kind kind, const char* on) {
    static const auto real_write = next<Write>("write");
    Plan& p = plan();
    long index = ++p.counts[kind];
    if (p.trace >= 0) {
        int saved = errno;
        char line[160];
        int length = std::snprintf(line, sizeof line, "%s %ld %s\n", kind_names[kind], index, on);
        if (length > 0 && static_cast<std::size_t>(length) < sizeof line)
            real_write(p.trace, line, static_cast<std::size_t>(length));
        errno = saved;
    }
    if (kind != p.kind || index < p.at || (index > p.at && !p.sticky)) return Fault::none;
    if (p.memory) {
        if (index == p.at) p.memory_out = true;
        return Fault::none;
    }
    if (index > p.at && p.spare && std::strstr(on, p.spare)) return Fault::none;
    if (p.signal != 0) {
        ::kill(::getpid(), p.signal);
        return Fault::none;
    }
    if (p.short_transfer) return Fault::short_transfer;
    errno = p.error;
    return Fault::error;
}

Fault meet_fd(Kind kind, int fd) {
    char on[name_length + 16];
    std::snprintf(on, sizeof on, "%d %s", fd, name_of(fd));
    return meet(kind, on);
}

// A call on a path: named in its directory.
Fault meet_at(Kind kind, int directory, const char* path) {
    char on[2 * name_length];
    name_in(directory, path, on, sizeof on);
    return meet(kind, on);
}

// The fault that PW_FAULT_CRASH names. The operands are volatile, so that the compiler can
// neither see the fault nor replace it with a trap of its own.
void crash(const char* how) {
    volatile int* volatile nowhere = nullptr;
    volatile int one = 1, zero = 0, quotient = 0;
    if (std::strcmp(how, "segv") == 0) (void)*nowhere;
    if (std::strcmp(how, "fpe") == 0) quotient = one / zero;
    (void)quotient;
    if (std::strcmp(how, "ill") == 0) __builtin_trap();
    std::abort();
}

std::size_t shortened(std::size_t size) {
    return size > 1 ? size / 2 : size;
}

mode_t mode_argument(int flags, va_list arguments) {
    bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return creates ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

// The trace names a rename by its new name, then the old one, each in its directory; renameat
// and renameat2 are one kind.
Fault meet_rename(int old_directory, const char* old_name, int new_directory,
                  const char* new_name) {
    char to[name_length], from[name_length], on[2 * name_length + 8];
    name_in(new_directory, new_name, to, sizeof to);
    name_in(old_directory, old_name, from, sizeof from);
    std::snprintf(on, sizeof on, "%s from %s", to, from);
    return meet(renameat_call, on);
}

}  // namespace

extern "C" {

// The C library's own allocator, for what dlsym itself may allocate while the next malloc
// (the sanitizers' own, in a sanitizer build) is looked up.
void* __libc_malloc(std::size_t size);  // NOLINT(bugprone-reserved-identifier): glibc's name

void* malloc(std::size_t size) {
    using Malloc = void* (*)(std::size_t);
    static Malloc real = nullptr;
    static bool looking_up = false;
    Plan& p = plan();
    if (p.memory_out) {
        p.memory_out = p.sticky;
        errno = ENOMEM;
        return nullptr;
    }
    if (!real) {
        if (looking_up) return __libc_malloc(size);
        looking_up = true;
        real = next<Malloc>("malloc");
        looking_up = false;
    }
    return real(size);
}

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    if (meet(open_call, last_component(path)) == Fault::error) return -1;
    int fd = real(path, flags, mode);
    note_opened(fd, AT_FDCWD, path, flags);
    return fd;
}

int openat(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    static const auto real = next<OpenAt>("openat");
    if (meet_at(openat_call, directory, path) == Fault::error) return -1;
    int fd = real(directory, path, flags, mode);
    note_opened(fd, directory, path, flags);
    return fd;
}

long syscall(long number, ...) {
    va_list arguments;
    va_start(arguments, number);
    long a[6];
    for (long& argument : a) argument = va_arg(arguments, long);
    va_end(arguments);
    static const auto real = next<long (*)(long, ...)>("syscall");
    if (number != SYS_openat2) return real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
    const char* path = nullptr;  // openat2's second argument
    std::memcpy(&path, &a[1], sizeof path);
    if (meet_at(openat2_call, static_cast<int>(a[0]), path) == Fault::error) return -1;
    long fd = real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
    note_opened(static_cast<int>(fd), static_cast<int>(a[0]), path, 0);
    return fd;
}

ssize_t read(int fd, void* buffer, std::size_t size) {
    static const auto real = next<ssize_t (*)(int, void*, std::size_t)>("read");
    Fault fault = meet_fd(read_call, fd);
    if (fault == Fault::error) return -1;
    if (fault == Fault::short_transfer) size = shortened(size);
    ssize_t got = real(fd, buffer, size);
    const char* crash_how = plan().crash;
    if (crash_how && fd == STDIN_FILENO && got > 0 &&
        std::memchr(buffer, '!', static_cast<std::size_t>(got)))
        crash(crash_how);
    return got;
}

ssize_t write(int fd, const void* bytes, std::size_t size) {
    static const auto real = next<Write>("write");
    Fault fault = meet_fd(write_call, fd);
    if (fault == Fault::error) return -1;
    if (fault == Fault::short_transfer) size = shortened(size);
    return real(fd, bytes, size);
}

ssize_t pread(int fd, void* buffer, std::size_t size, off_t offset) {
    static const auto real = next<ssize_t (*)(int, void*, std::size_t, off_t)>("pread");
    Fault fault = meet_fd(pread_call, fd);
    if (fault == Fault::error) return -1;
    if (fault == Fault::short_transfer) size = shortened(size);
    return real(fd, buffer, size, offset);
}

ssize_t pwrite(int fd, const void* bytes, std::size_t size, off_t offset) {
    static const auto real = next<ssize_t (*)(int, const void*, std::size_t, off_t)>("pwrite");
    Fault fault = meet_fd(pwrite_call, fd);
    if (fault == Fault::error) return -1;
    if (fault == Fault::short_transfer) size = shortened(size);
    return real(fd, bytes, size, offset);
}

int close(int fd) {
    static const auto real = next<int (*)(int)>("close");
    Fault fault = meet_fd(close_call, fd);
    int saved = errno;
    int result = real(fd);
    if (fd >= 0 && fd < tracked_descriptors) plan().names[fd][0] = '\0';
    if (fault != Fault::error) return result;
    errno = saved;
    return -1;
}

int ftruncate(int fd, off_t length) {
    static const auto real = next<int (*)(int, off_t)>("ftruncate");
    if (meet_fd(ftruncate_call, fd) == Fault::error) return -1;
    return real(fd, length);
}

off_t lseek(int fd, off_t offset, int whence) {
    static const auto real = next<off_t (*)(int, off_t, int)>("lseek");
    if (meet_fd(lseek_call, fd) == Fault::error) return -1;
    return real(fd, offset, whence);
}

int fstat(int fd, struct stat* info) {
    static const auto real = next<int (*)(int, struct stat*)>("fstat");
    if (meet_fd(fstat_call, fd) == Fault::error) return -1;
    return real(fd, info);
}

int fstatat(int directory, const char* path, struct stat* info, int flags) {
    static const auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    if (meet_at(fstatat_call, directory, path) == Fault::error) return -1;
    return real(directory, path, info, flags);
}

ssize_t readlinkat(int directory, const char* path, char* buffer, std::size_t size) {
    static const auto real = next<ssize_t (*)(int, const char*, char*, std::size_t)>("readlinkat");
    if (meet_at(readlinkat_call, directory, path) == Fault::error) return -1;
    return real(directory, path, buffer, size);
}

ssize_t getdents64(int fd, void* buffer, std::size_t size) {
    static const auto real = next<ssize_t (*)(int, void*, std::size_t)>("getdents64");
    if (meet_fd(getdents_call, fd) == Fault::error) return -1;
    return real(fd, buffer, size);
}

int poll(pollfd* fds, nfds_t count, int timeout_ms) {
    static const auto real = next<int (*)(pollfd*, nfds_t, int)>("poll");
    if (meet_fd(poll_call, count > 0 ? fds[0].fd : -1) == Fault::error) return -1;
    return real(fds, count, timeout_ms);
}

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    if (meet_fd(fsync_call, fd) == Fault::error) return -1;
    return real(fd);
}

int syncfs(int fd) {
    static const auto real = next<int (*)(int)>("syncfs");
    if (meet_fd(syncfs_call, fd) == Fault::error) return -1;
    return real(fd);
}

int renameat2(int old_directory, const char* old_name, int new_directory, const char* new_name,
              unsigned flags) {
    static const auto real =
        next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    if (meet_rename(old_directory, old_name, new_directory, new_name) == Fault::error) return -1;
    return real(old_directory, old_name, new_directory, new_name, flags);
}

int renameat(int old_directory, const char* old_name, int new_directory, const char* new_name) {
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    if (meet_rename(old_directory, old_name, new_directory, new_name) == Fault::error) return -1;
    return real(old_directory, old_name, new_directory, new_name);
}

int unlinkat(int directory, const char* path, int flags) {
    static const auto real = next<int (*)(int, const char*, int)>("unlinkat");
    if (meet_at(unlinkat_call, directory, path) == Fault::error) return -1;
    return real(directory, path, flags);
}

int flock(int fd, int operation) {
    static const auto real = next<int (*)(int, int)>("flock");
    if (meet_fd(flock_call, fd) == Fault::error) return -1;
    return real(fd, operation);
}

// Only followed, never failed: a duplicate descriptor is named as the one it duplicates.
int fcntl(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    long argument = va_arg(arguments, long);
    va_end(arguments);
    static const auto real = next<int (*)(int, int, ...)>("fcntl");
    int result = real(fd, command, argument);
    bool duplicated = command == F_DUPFD || command == F_DUPFD_CLOEXEC;
    if (duplicated && result >= 0 && result < tracked_descriptors)
        std::memcpy(plan().names[result], name_of(fd), name_length);
    return result;
}

int fchmod(int fd, mode_t mode) {
    static const auto real = next<int (*)(int, mode_t)>("fchmod");
    if (meet_fd(fchmod_call, fd) == Fault::error) return -1;
    return real(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group) {
    static const auto real = next<int (*)(int, uid_t, gid_t)>("fchown");
    if (meet_fd(fchown_call, fd) == Fault::error) return -1;
    return real(fd, owner, group);
}

}  // extern "C"
