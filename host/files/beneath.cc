#include "host/files/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string>
#include <vector>

#include "host/system_calls.h"

namespace host {

namespace {
// openat2 may report a rename or mount that raced with a ".." on the way; the look-up is then
// made again.
constexpr int raced_lookup_attempts = 8;
constexpr std::uint64_t beneath_flags = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;

std::deque<std::string> components_of(std::string_view path) {
    std::deque<std::string> parts;
    while (!path.empty()) {
        auto cut = path.find('/');
        auto part = path.substr(0, cut);
        if (!part.empty()) parts.emplace_back(part);
        if (cut == std::string_view::npos) break;
        path.remove_prefix(cut + 1);
    }
    return parts;
}

int open_by_kernel(int root, std::string_view path, int flags, mode_t mode) {
    std::string name(path.empty() ? "." : path);
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    // The kernel refuses a mode where nothing is created.
    bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    how.mode = creates ? mode : 0;
    how.resolve = beneath_flags;
    for (int attempt = 1;; ++attempt) {
        int fd = sys::openat2(root, name.c_str(), how);
        if (fd >= 0 || errno != EAGAIN || attempt == raced_lookup_attempts) return fd;
    }
}

// The target of the link `name` in `directory`; false (errno set) when it is none.
bool read_link(int directory, const std::string& name, std::string& target) {
    char buffer[PATH_MAX];
    ssize_t length = sys::readlinkat(directory, name.c_str(), buffer, sizeof buffer);
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) == sizeof buffer) {
        errno = ENAMETOOLONG;
        return false;
    }
    target.assign(buffer, static_cast<std::size_t>(length));
    return true;
}

int fail(int error) {
    errno = error;
    return -1;
}

// O_PATH with O_NOFOLLOW opens a link itself, where the caller, who did not ask for
// O_NOFOLLOW, meant what it points to.
bool is_link_opened_for_its_path(int fd, int flags) {
    if ((flags & O_PATH) == 0 || (flags & O_NOFOLLOW) != 0) return false;
    struct stat info;
    return sys::fstat(fd, &info) == 0 && S_ISLNK(info.st_mode);
}

// The walk keeps a descriptor of every directory between `root` and where it stands, so that
// ".." goes back along the way the walk came (after links, as the kernel goes) and never above
// `root`.
int open_by_walk(int root, std::string_view path, int flags, mode_t mode) {
    std::vector<Descriptor> way;
    std::deque<std::string> rest = components_of(path);
    int links = 0;
    auto here = [&] { return way.empty() ? root : way.back().get(); };
    while (!rest.empty()) {
        std::string name = std::move(rest.front());
        rest.pop_front();
        if (name == ".") continue;
        if (name == "..") {
            if (way.empty()) return fail(EXDEV);
            way.pop_back();
            continue;
        }
        bool last = rest.empty();
        int fd =
            last ? sys::openat(here(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode)
                 : sys::openat(here(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 && last && is_link_opened_for_its_path(fd, flags)) {
            sys::close(fd);
            fd = fail(ELOOP);
        }
        if (fd >= 0) {
            if (last) return fd;
            way.emplace_back(fd);
            continue;
        }
        int error = errno;
        // O_NOFOLLOW refuses a link with ELOOP, and O_PATH | O_DIRECTORY with ENOTDIR.
        if ((last && (flags & O_NOFOLLOW) != 0) || (error != ELOOP && error != ENOTDIR))
            return fail(error);
        std::string target;
        if (!read_link(here(), name, target)) return fail(error);
        if (++links > max_followed_links) return fail(ELOOP);
        if (target.empty()) return fail(ENOENT);
        if (target[0] == '/') return fail(EXDEV);
        std::deque<std::string> followed = components_of(target);
        rest.insert(rest.begin(), followed.begin(), followed.end());
    }
    // The path ends at a directory of the way ("", "." or ".."): that directory itself.
    return sys::openat(here(), ".", flags | O_CLOEXEC, mode);
}
}  // namespace

BeneathMethod probe_beneath_method(int root) {
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = beneath_flags;
    int fd = sys::openat2(root, ".", how);
    if (fd < 0) return BeneathMethod::walk;
    sys::close(fd);
    return BeneathMethod::kernel;
}

int open_beneath(BeneathMethod method, int root, std::string_view path, int flags, mode_t mode) {
    return method == BeneathMethod::kernel ? open_by_kernel(root, path, flags, mode)
                                           : open_by_walk(root, path, flags, mode);
}

}  // namespace host
