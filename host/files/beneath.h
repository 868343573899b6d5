// Opening a host path beneath a directory, so that no name on a drive leads off the drive:
// the kernel's openat2 with RESOLVE_BENEATH where it has one, else a walk of our own, one
// component at a time with O_NOFOLLOW, each link read and followed by hand. Both keep to the
// same rules: ".." and relative links may move about beneath the directory but never above
// it, an absolute link leads outside, and a path that leads outside fails with EXDEV.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string_view>

namespace host {

enum class BeneathMethod : std::uint8_t {
    kernel,  // openat2(2) with RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS, Linux 5.6 and later
    walk,    // openat(2) with O_NOFOLLOW per component, links read with readlinkat(2)
};

// The most links followed on one path, as the kernel follows at most.
inline constexpr int max_followed_links = 40;

// The method that works here, tried once on `root`: the kernel's, unless openat2 fails there
// for any reason (ENOSYS before Linux 5.6, ENOSYS or EPERM from a seccomp filter that does
// not know it, EINVAL from a kernel without the flags).
BeneathMethod probe_beneath_method(int root);

// Opens `path` (host names separated by '/', relative to `root`) with `flags` and `mode` as
// openat takes them, following links whose targets stay beneath `root` (O_NOFOLLOW: not a
// last component that is one). -1 and errno for a failure: EXDEV when the path or a link on
// it leads above `root` or a link is absolute, ELOOP after more than max_followed_links
// links, otherwise as openat gives it.
int open_beneath(BeneathMethod method, int root, std::string_view path, int flags, mode_t mode = 0);

}  // namespace host
