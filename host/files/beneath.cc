#include "host/files/beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/system_calls.h"

namespace host {

namespace {
// openat2 may report a rename or mount anywhere on the machine that raced with a ".." on the
// way; the look-up is then made again, and after this many tries left to the walk. The walk
// looks an entry up again as often when it changed between being looked at and being opened.
constexpr int raced_lookup_attempts = 8;
constexpr std::uint64_t beneath_flags = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
// Every directory on the walk's way is opened only to look names up in it.
constexpr int way_flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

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

bool same_entry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int fail(int error) {
    errno = error;
    return -1;
}

bool refuse(int error) {
    errno = error;
    return false;
}

// The kernel's look-up, for a path without links: one that meets a link fails with ELOOP.
int open_by_kernel(int root, std::string_view path, int flags, mode_t mode) {
    std::string name(path.empty() ? "." : path);
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    // The kernel refuses a mode where nothing is created.
    bool creates = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    how.mode = creates ? mode : 0;
    how.resolve = beneath_flags | RESOLVE_NO_SYMLINKS;
    for (int attempt = 1;; ++attempt) {
        int fd = sys::openat2(root, name.c_str(), how);
        if (fd >= 0 || errno != EAGAIN || attempt == raced_lookup_attempts) return fd;
    }
}

// A link met on the way whose target the walk has not reached yet: its owner must be the user
// or own what the target names, known once the walk has taken the target's last component,
// which is when `rest` is down to `mark` components again.
struct PendingLink {
    std::size_t mark;
    struct stat link;
};

// A directory on the walk's way: its name in the one before it, and which directory it was.
struct Level {
    std::string name;
    struct stat info;
};

// The walk stands in one directory at a time and knows the way it came only by names and
// identities, so that ".." goes back along that way (after links, as the kernel goes) and never
// above `root`, with no descriptor kept for each level.
class Walk {
  public:
    Walk(int root, std::string_view path, int flags, mode_t mode)
        : root_(root), rest_(components_of(path)), flags_(flags), mode_(mode) {}

    int open() {
        while (!rest_.empty()) {
            std::string name = std::move(rest_.front());
            rest_.pop_front();
            std::optional<int> opened = take(name);
            if (opened) return *opened;
        }
        // The path ends at a directory of the way ("", "." or ".."): that directory itself.
        return sys::openat(here(), ".", flags_ | O_CLOEXEC, mode_);
    }

  private:
    int here() const { return here_.valid() ? here_.get() : root_; }

    // Takes one component: an open descriptor or a failure ends the walk, nothing goes on. The
    // links whose targets end here are checked against what is here, and count as checked only
    // once it is known to be what was looked at: an entry that changed meanwhile is looked at
    // again, and checked again.
    std::optional<int> take(const std::string& name) {
        if (name == "." || name == "..") {
            if (name == ".." && !go_up()) return -1;
            struct stat reached;
            if (sys::fstat(here(), &reached) != 0) return -1;
            if (!links_lead_to(&reached)) return fail(EACCES);
            links_settled();
            return std::nullopt;
        }
        bool last = rest_.empty();
        struct stat entry;
        bool exists = sys::fstatat(here(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0;
        if (!exists && errno != ENOENT) return -1;
        if (exists && S_ISLNK(entry.st_mode) && follows_last_link(last)) {
            if (!links_lead_to(&entry)) return fail(EACCES);
            std::string target;
            if (read_link_to_follow(here(), name, entry, target) < 0)
                return errno == EAGAIN ? look_again(name) : -1;
            links_settled();
            if (!follow(target, entry)) return -1;
            return std::nullopt;
        }
        if (!exists && !last) return fail(ENOENT);
        // Nothing here: only links of the user's own may point at nothing, and those are not
        // pending, so whatever an open with O_CREAT finds or makes needs no check.
        if (!links_lead_to(exists ? &entry : nullptr)) return fail(EACCES);
        int flags = last ? flags_ | O_NOFOLLOW | O_CLOEXEC : way_flags;
        int fd = sys::openat(here(), name.c_str(), flags, mode_);
        if (fd < 0) return -1;
        struct stat opened;
        if (exists && (sys::fstat(fd, &opened) != 0 || !same_entry(opened, entry))) {
            sys::close(fd);
            return look_again(name);
        }
        links_settled();
        if (last) return fd;
        here_.reset(fd);
        way_.push_back({name, entry});
        return std::nullopt;
    }

    // Another entry came under the name since it was looked at: the name is taken again, a few
    // times at most.
    std::optional<int> look_again(const std::string& name) {
        if (++races_ == raced_lookup_attempts) return fail(EAGAIN);
        rest_.push_front(name);
        return std::nullopt;
    }

    // O_NOFOLLOW keeps a last link from being followed, and so does O_EXCL, which never opens
    // an existing name.
    bool follows_last_link(bool last) const {
        if (!last) return true;
        bool exclusive = (flags_ & O_CREAT) != 0 && (flags_ & O_EXCL) != 0;
        return (flags_ & O_NOFOLLOW) == 0 && !exclusive;
    }

    // Puts the target of the link in place of its name.
    bool follow(const std::string& target, const struct stat& link) {
        if (++links_ > max_followed_links) return refuse(ELOOP);
        if (target.empty()) return refuse(ENOENT);
        if (target[0] == '/') return refuse(EXDEV);
        if (link.st_uid != ::geteuid()) pending_.push_back({rest_.size(), link});
        std::deque<std::string> followed = components_of(target);
        rest_.insert(rest_.begin(), followed.begin(), followed.end());
        return true;
    }

    // Whether the links whose targets end at what the walk reached (nullptr: nothing there)
    // may lead to it.
    bool links_lead_to(const struct stat* reached) const {
        for (auto link = pending_.rbegin(); link != pending_.rend() && link->mark == rest_.size();
             ++link)
            if (!link_may_lead_to(link->link, reached)) return false;
        return true;
    }
    void links_settled() {
        while (!pending_.empty() && pending_.back().mark == rest_.size()) pending_.pop_back();
    }

    // Back to the directory before this one on the way.
    bool go_up() {
        if (way_.empty()) return refuse(EXDEV);
        way_.pop_back();
        if (way_.empty()) {
            here_.reset();
            return true;
        }
        Descriptor parent(sys::openat(here(), "..", way_flags));
        struct stat info;
        if (parent.valid() && sys::fstat(parent.get(), &info) == 0 &&
            same_entry(info, way_.back().info)) {
            here_ = std::move(parent);
            return true;
        }
        return retrace();
    }

    // A directory of the way was moved while the walk went on: the way is taken again from
    // `root` by its names, downwards only.
    bool retrace() {
        here_.reset();
        for (Level& level : way_) {
            int fd = sys::openat(here(), level.name.c_str(), way_flags);
            if (fd < 0) return false;
            here_.reset(fd);
            if (sys::fstat(fd, &level.info) != 0) return false;
        }
        return true;
    }

    int root_;
    Descriptor here_;  // where the walk stands; invalid at `root`
    std::vector<Level> way_;
    std::deque<std::string> rest_;
    std::vector<PendingLink> pending_;
    int flags_;
    mode_t mode_;
    int links_ = 0;
    int races_ = 0;
};

}  // namespace

bool is_shared_directory(const struct stat& directory) {
    return (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

bool link_may_stand_in(const struct stat& directory, const struct stat& link) {
    return !is_shared_directory(directory) || link.st_uid == ::geteuid() ||
           link.st_uid == directory.st_uid;
}

bool link_may_lead_to(const struct stat& link, const struct stat* target) {
    return link.st_uid == ::geteuid() || (target && link.st_uid == target->st_uid);
}

int read_link_to_follow(int directory, const std::string& name, const struct stat& link,
                        std::string& target) {
    struct stat holder;
    if (sys::fstat(directory, &holder) != 0) return -1;
    if (!link_may_stand_in(holder, link)) return fail(EACCES);
    char buffer[PATH_MAX];
    ssize_t length = sys::readlinkat(directory, name.c_str(), buffer, sizeof buffer);
    if (length < 0) return errno == EINVAL || errno == ENOENT ? fail(EAGAIN) : -1;
    if (static_cast<std::size_t>(length) == sizeof buffer) return fail(ENAMETOOLONG);
    // A link never changes: the entry still the link that was looked at, this is its target.
    struct stat after;
    if (sys::fstatat(directory, name.c_str(), &after, AT_SYMLINK_NOFOLLOW) != 0 ||
        !same_entry(after, link))
        return fail(EAGAIN);
    target.assign(buffer, static_cast<std::size_t>(length));
    return 0;
}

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
    if (method == BeneathMethod::kernel) {
        int fd = open_by_kernel(root, path, flags, mode);
        // ELOOP: a link on the way, whose owner the kernel cannot check; EAGAIN: renames
        // elsewhere on the machine kept it from finishing. The walk answers for both.
        if (fd >= 0 || (errno != ELOOP && errno != EAGAIN)) return fd;
    }
    return Walk(root, path, flags, mode).open();
}

}  // namespace host
