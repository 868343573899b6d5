// Opening a host path beneath a directory, so that no name on a drive leads off the drive nor
// through a link that someone else planted: the kernel's openat2 with RESOLVE_BENEATH where it
// has one, else a walk of our own, one component at a time with O_NOFOLLOW, each link read and
// followed by hand. Both keep to the same rules: ".." and relative links may move about beneath
// the directory but never above it, an absolute link leads outside, and a path that leads
// outside fails with EXDEV. The kernel cannot tell whose a link is, so it is asked only for
// paths without links; a path that holds one is taken by the walk, which applies the link rule
// below to every link it meets, directory links included.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

enum class BeneathMethod : std::uint8_t {
    kernel,  // openat2(2) with RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS, Linux 5.6 and later
    walk,    // openat(2) with O_NOFOLLOW per component, links read with readlinkat(2)
};

// The most links followed on one path, as the kernel follows at most.
inline constexpr int max_followed_links = 40;

// The link rule. A link is followed only when
// - it stands where its owner may plant links that others follow: in a sticky directory that
//   others may write to (a shared place, as /tmp), only a link of the user running the program
//   or of the directory's owner (the rule of fs.protected_symlinks); and
// - it belongs to the user or to the owner of what it points at (`target`, unset when it points
//   at nothing), so that nobody's link leads the program to a file that they cannot reach.
// Any other link is a file that cannot be opened (EACCES).
bool link_may_stand_in(const struct stat& directory, const struct stat& link);
// A sticky directory that others may write to.
bool is_shared_directory(const struct stat& directory);
bool link_may_lead_to(const struct stat& link, const struct stat* target);

// The target of the link `name` of `directory`, which fstatat gave as `link`, when the link may
// stand there; -1 and errno otherwise: EACCES for a link that may not stand there, EAGAIN when
// the entry is another one by now, ENAMETOOLONG for a target longer than a path.
int read_link_to_follow(int directory, const std::string& name, const struct stat& link,
                        std::string& target);

// The method that works here, tried once on `root`: the kernel's, unless openat2 fails there
// for any reason (ENOSYS before Linux 5.6, ENOSYS or EPERM from a seccomp filter that does
// not know it, EINVAL from a kernel without the flags).
BeneathMethod probe_beneath_method(int root);

// Opens `path` (host names separated by '/', relative to `root`) with `flags` and `mode` as
// openat takes them, following links whose targets stay beneath `root` (O_NOFOLLOW: not a
// last component that is one) and that the link rule lets through. -1 and errno for a
// failure: EXDEV when the path or a link on it leads above `root` or a link is absolute,
// ELOOP after more than max_followed_links links, EACCES for a link the rule refuses, EAGAIN
// when the entries on the way kept changing while they were looked at, otherwise as openat
// gives it. At most a few descriptors are open at any time, however deep the path goes.
int open_beneath(BeneathMethod method, int root, std::string_view path, int flags, mode_t mode = 0);

}  // namespace host
