// Preloaded into pwtune (LD_PRELOAD) by the tests that stand a file of their own at /dev/port
// (a FUSE file that a simulated card answers): fstat of a descriptor opened on /dev/port
// reports the port device, character device 1, 4, so that the program's check of the device
// passes for the stand-in. Nothing else changes; without this library the stand-in, a regular
// file, is refused as any file at that path is.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstring>

namespace {

constexpr const char* port_path = "/dev/port";
constexpr unsigned port_major = 1;
constexpr unsigned port_minor = 4;
constexpr int tracked_descriptors = 1024;

// Which descriptors are open on /dev/port.
std::atomic<bool> g_on_port[tracked_descriptors];

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int noted(int fd, const char* path) {
    if (fd >= 0 && fd < tracked_descriptors) g_on_port[fd] = std::strcmp(path, port_path) == 0;
    return fd;
}

mode_t mode_argument(int flags, va_list arguments) {
    bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    return creates ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    return noted(real(path, flags, mode), path);
}

int openat(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return noted(real(directory, path, flags, mode), path);
}

int close(int fd) {
    static const auto real = next<int (*)(int)>("close");
    if (fd >= 0 && fd < tracked_descriptors) g_on_port[fd] = false;
    return real(fd);
}

int fstat(int fd, struct stat* info) {
    static const auto real = next<int (*)(int, struct stat*)>("fstat");
    int result = real(fd, info);
    if (result == 0 && fd >= 0 && fd < tracked_descriptors && g_on_port[fd]) {
        info->st_mode = S_IFCHR | (info->st_mode & 07777);
        info->st_rdev = makedev(port_major, port_minor);
    }
    return result;
}

}  // extern "C"
