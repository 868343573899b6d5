#include "host/files/path_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "host/character_types.h"

namespace host {

namespace {
// An entry that changed between being looked at and being opened is looked up again, this often
// at most on one walk.
constexpr int raced_lookup_attempts = 8;
constexpr std::size_t listing_buffer_size = 8192;
constexpr mode_t written_by_others = S_IWGRP | S_IWOTH;

// The entry of `directory` that differs from `name` only in the case of a to z and comes first
// in byte order; empty when there is none, or the directory cannot be listed (opened for search
// only).
int find_any_case(int directory, const std::string& name, std::string& found) {
    found.clear();
    if (sys::lseek(directory, 0, SEEK_SET) < 0) return errno == EBADF ? 0 : errno;
    alignas(dirent64) char listing[listing_buffer_size];
    for (;;) {
        ssize_t length = sys::getdents64(directory, listing, sizeof listing);
        if (length < 0) return errno == EBADF ? 0 : errno;
        if (length == 0) return 0;
        for (ssize_t at = 0; at < length;) {
            const auto* entry = reinterpret_cast<const dirent64*>(listing + at);
            at += entry->d_reclen;
            std::string_view candidate = entry->d_name;
            if (equal_ignoring_ascii_case(candidate, name) && (found.empty() || candidate < found))
                found = candidate;
        }
    }
}
}  // namespace

bool is_shared_directory(const struct stat& directory) {
    return (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & written_by_others) != 0;
}

bool link_may_stand_in(const struct stat& directory, const struct stat& link) {
    return !is_shared_directory(directory) || link.st_uid == ::geteuid() ||
           link.st_uid == directory.st_uid;
}

bool link_may_lead_to(const struct stat& link, const struct stat* target) {
    return link.st_uid == ::geteuid() || (target && link.st_uid == target->st_uid);
}

bool name_may_be_read(const struct stat& directory, const struct stat& file) {
    const uid_t user = ::geteuid();
    bool others_write = directory.st_uid != user || (directory.st_mode & written_by_others) != 0;
    if (file.st_nlink <= 1 && (file.st_uid == user || !others_write)) return true;
    bool maker_known = (directory.st_mode & written_by_others) == 0;
    if (maker_known && (directory.st_uid == user || directory.st_uid == file.st_uid)) return true;
    return file.st_nlink <= 1 && file.st_uid == directory.st_uid;
}

int open_directory(int directory, const char* name) {
    int fd = sys::openat(directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
    return sys::openat(directory, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

PathWalk::PathWalk(int start, WalkBounds bounds, const struct stat* start_info)
    : start_(start), bounds_(bounds), start_known_(start_info != nullptr) {
    if (start_info) start_info_ = *start_info;
}

int PathWalk::walk(std::string_view path, NameMatch match) {
    if (!here_.valid())
        if (int error = at_start()) return error;
    put_first(path, match);
    return advance();
}

void PathWalk::put_first(std::string_view path, NameMatch match) {
    while (!path.empty()) {
        auto cut = path.find_last_of('/');
        auto part = cut == std::string_view::npos ? path : path.substr(cut + 1);
        if (!part.empty()) rest_.push_back({std::string(part), match});
        if (cut == std::string_view::npos) break;
        path.remove_suffix(path.size() - cut);
    }
}

int PathWalk::follow() {
    while (exists_ && S_ISLNK(entry_.st_mode)) {
        if (int error = take_link({name_, NameMatch::exact}, entry_)) return error;
        if (int error = advance()) return error;
    }
    return 0;
}

int PathWalk::open_entry_directory(Descriptor& opened) {
    if (!exists_) return ENOENT;
    if (!S_ISDIR(entry_.st_mode)) return ENOTDIR;
    Descriptor fd(open_directory(directory(), name_.c_str()));
    struct stat info;
    if (!fd.valid()) return errno == ELOOP || errno == ENOTDIR ? EAGAIN : errno;
    if (sys::fstat(fd.get(), &info) != 0) return errno;
    if (!same_file(info, entry_)) return EAGAIN;  // another entry by now
    opened = std::move(fd);
    return 0;
}

// Takes the components up to the last entry, or to the end of a path that ends at a directory
// of the way ("", "." or ".."), which is then the entry reached.
int PathWalk::advance() {
    name_ = ".";
    exists_ = true;
    entry_ = here_info_;
    while (!rest_.empty()) {
        Component component = std::move(rest_.back());
        rest_.pop_back();
        bool last = rest_.empty();
        if (int error = take(component)) return error;
        if (last && name_ != ".") return 0;
    }
    name_ = ".";
    exists_ = true;
    entry_ = here_info_;
    return 0;
}

// Takes one component. The links whose targets end here are checked against what is here, and
// count as checked only once it is known to be what was looked at: an entry that changed
// meanwhile is looked at again, and checked again.
int PathWalk::take(const Component& component) {
    if (component.name == "." || component.name == "..") {
        if (component.name == "..")
            if (int error = go_up()) return error;
        if (!links_lead_to(&here_info_)) return refuse_link();
        links_settled();
        return 0;
    }
    bool last = rest_.empty();
    std::string found = component.name;
    struct stat info {};
    bool exists = sys::fstatat(directory(), found.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) return errno;
    if (!exists && component.match == NameMatch::any_case) {
        std::string other;
        if (int error = find_any_case(directory(), component.name, other)) return error;
        if (!other.empty()) {
            exists = sys::fstatat(directory(), other.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
            if (!exists && errno != ENOENT) return errno;
            if (exists) found = std::move(other);
        }
    }
    if (!exists && !last) return ENOENT;
    // Nothing here: only links of the user's own may point at nothing.
    if (!links_lead_to(exists ? &info : nullptr)) return refuse_link();
    if (last) {  // looked at, not followed
        links_settled();
        name_ = std::move(found);
        exists_ = exists;
        entry_ = info;
        return 0;
    }
    if (S_ISLNK(info.st_mode)) return take_link({found, NameMatch::exact}, info);
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    Descriptor next(open_directory(directory(), found.c_str()));
    if (!next.valid()) {
        if (errno == ELOOP || errno == ENOTDIR || errno == ENOENT) return look_again(component);
        return errno;
    }
    struct stat opened;
    if (sys::fstat(next.get(), &opened) != 0) return errno;
    if (!same_file(opened, info)) return look_again(component);
    links_settled();
    return enter(std::move(next), std::move(found), opened);
}

// Another entry came under the name since it was looked at: the name is taken again, a few
// times at most.
int PathWalk::look_again(const Component& component) {
    if (++races_ >= raced_lookup_attempts) return EAGAIN;
    rest_.push_back(component);
    return 0;
}

// Puts the target of the link, which the links pending here have been checked against, in place
// of its name.
int PathWalk::take_link(const Component& component, const struct stat& link) {
    if (!link_may_stand_in(here_info_, link)) return refuse_link();
    char buffer[PATH_MAX];
    ssize_t length = sys::readlinkat(directory(), component.name.c_str(), buffer, sizeof buffer);
    if (length < 0) return errno == EINVAL || errno == ENOENT ? look_again(component) : errno;
    if (static_cast<std::size_t>(length) == sizeof buffer) return ENAMETOOLONG;
    // A link never changes: the entry still the link that was looked at, this is its target.
    struct stat after;
    if (sys::fstatat(directory(), component.name.c_str(), &after, AT_SYMLINK_NOFOLLOW) != 0 ||
        !same_file(after, link))
        return look_again(component);
    links_settled();
    if (++links_ > max_followed_links) return ELOOP;
    std::string_view target(buffer, static_cast<std::size_t>(length));
    if (target.empty()) return ENOENT;
    if (target[0] == '/') {
        if (bounds_ == WalkBounds::beneath_start) return EXDEV;
        if (int error = restart_at_host_root()) return error;
    }
    if (link.st_uid != ::geteuid()) pending_.push_back({rest_.size(), link});
    const std::size_t before = rest_.size();
    put_first(target, NameMatch::exact);
    if (rest_.size() == before) rest_.push_back({".", NameMatch::exact});  // "/": the root itself
    return 0;
}

int PathWalk::enter(Descriptor next, std::string name, const struct stat& info) {
    here_ = std::move(next);
    here_info_ = info;
    if (bounds_ == WalkBounds::beneath_start) way_.push_back({std::move(name), info});
    return 0;
}

// Back to the directory before this one on the way.
int PathWalk::go_up() {
    if (bounds_ == WalkBounds::whole_host) {
        Descriptor parent(open_directory(directory(), ".."));
        if (!parent.valid() || sys::fstat(parent.get(), &here_info_) != 0) return errno;
        here_ = std::move(parent);
        return 0;
    }
    if (way_.empty()) return EXDEV;
    way_.pop_back();
    if (way_.empty()) return at_start();
    Descriptor parent(open_directory(directory(), ".."));
    struct stat info;
    if (parent.valid() && sys::fstat(parent.get(), &info) == 0 &&
        same_file(info, way_.back().info)) {
        here_ = std::move(parent);
        here_info_ = info;
        return 0;
    }
    return retrace();
}

// A directory of the way was moved while the walk went on: the way is taken again from the
// start by its names, downwards only.
int PathWalk::retrace() {
    if (int error = at_start()) return error;
    for (Level& level : way_) {
        Descriptor next(open_directory(directory(), level.name.c_str()));
        if (!next.valid() || sys::fstat(next.get(), &level.info) != 0) return errno;
        here_ = std::move(next);
        here_info_ = level.info;
    }
    return 0;
}

// Back where the walk began.
int PathWalk::at_start() {
    here_.reset();
    if (!start_known_) {
        if (sys::fstat(start_, &start_info_) != 0) return errno;
        start_known_ = true;
    }
    here_info_ = start_info_;
    return 0;
}

int PathWalk::restart_at_host_root() {
    Descriptor root(open_directory(AT_FDCWD, "/"));
    if (!root.valid() || sys::fstat(root.get(), &here_info_) != 0) return errno;
    here_ = std::move(root);
    return 0;
}

int PathWalk::refuse_link() {
    refused_link_ = true;
    return EACCES;
}

bool PathWalk::links_lead_to(const struct stat* reached) const {
    for (auto link = pending_.rbegin(); link != pending_.rend() && link->mark == rest_.size();
         ++link)
        if (!link_may_lead_to(link->link, reached)) return false;
    return true;
}

void PathWalk::links_settled() {
    while (!pending_.empty() && pending_.back().mark == rest_.size()) pending_.pop_back();
}

}  // namespace host
