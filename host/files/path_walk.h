// The one way a name is looked up on the host: a walk from a directory, one component at a
// time, in which every entry is looked at before it is opened and opened without following a
// link. So every link on the way is seen, judged by the link rule below and followed by hand,
// and ".." goes back along the way the walk came (after a link, as the kernel goes), never above
// where a drive's walk began. At most a few descriptors are open at any time, however deep the
// path goes. The names of a DOS path are matched without regard to case; a link's target is a
// host path and matched exactly.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/system_calls.h"

namespace host {

// How the walk finds the entry that a component names.
enum class NameMatch : std::uint8_t {
    exact,     // the host's own way
    any_case,  // DOS's: an exact match, else the first entry in byte order that differs from it
               // only in the case of a to z
};

// Where a walk may go.
enum class WalkBounds : std::uint8_t {
    beneath_start,  // a drive: never above the directory it began in; an absolute link leads
                    // outside (EXDEV)
    whole_host,     // a host path: ".." goes above the start, an absolute link goes on from "/"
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
bool is_shared_directory(const struct stat& directory);
bool link_may_stand_in(const struct stat& directory, const struct stat& link);
bool link_may_lead_to(const struct stat& link, const struct stat* target);

// The same rule for a file whose name another user could have made: one with more than one
// link (anyone who can reach the file and write the directory can add a name), or another
// user's file in a directory that others may write. The name counts as a link its maker
// planted: the file is read when the maker is known to be the user or the file's owner (the
// directory is writable by its owner alone), or it is the directory's owner's file with that
// one name only.
bool name_may_be_read(const struct stat& directory, const struct stat& file);

// A walk to one entry. Every call returns 0 or an errno: ENOENT or ENOTDIR for a directory on
// the way that is missing or none, EXDEV for a way that leads off a drive, ELOOP after more
// than max_followed_links links, EACCES for a link the rule refuses (refused_link() tells it
// from a directory that may not be searched), EAGAIN when the entries on the way kept changing
// while they were looked at, otherwise as the host's calls give it.
class PathWalk {
  public:
    // `start` stays open and unchanged while the walk lives; `start_info`, where the caller
    // has just looked at it, is what it is.
    PathWalk(int start, WalkBounds bounds, const struct stat* start_info = nullptr);

    // Walks the host path (names separated by '/') to its last entry, which is looked at but
    // not followed; a missing last entry is no failure (exists() tells).
    int walk(std::string_view path, NameMatch match);
    // Follows the entry reached as long as it is a link.
    int follow();
    // Opens the entry reached, which must be a directory, as open_directory below.
    int open_entry_directory(Descriptor& opened);

    // The directory that holds the entry, and what it is.
    int directory() const { return here_.valid() ? here_.get() : start_; }
    const struct stat& directory_info() const { return here_info_; }
    // The entry's name there ("." where the path ends at a directory), or the name to create.
    const std::string& name() const { return name_; }
    bool exists() const { return exists_; }
    const struct stat& entry() const { return entry_; }  // the entry itself, not followed
    bool refused_link() const { return refused_link_; }

  private:
    struct Component {
        std::string name;
        NameMatch match;
    };
    struct Level {  // a directory on the way: its name in the one before, and which it was
        std::string name;
        struct stat info;
    };
    struct PendingLink {  // a link whose target ends when `rest_` is down to `mark` again
        std::size_t mark;
        struct stat link;
    };

    // Puts the components of `path` before those still to take.
    void put_first(std::string_view path, NameMatch match);
    int advance();
    int take(const Component& component);
    int look_again(const Component& component);
    int take_link(const Component& component, const struct stat& link);
    int enter(Descriptor next, std::string name, const struct stat& info);
    int go_up();
    int retrace();
    int restart_at_host_root();
    int at_start();
    int refuse_link();
    bool links_lead_to(const struct stat* reached) const;
    void links_settled();

    int start_;
    WalkBounds bounds_;
    bool start_known_ = false;
    struct stat start_info_ {};
    Descriptor here_;  // invalid: at start_
    struct stat here_info_ {};
    std::vector<Level> way_;
    std::vector<Component> rest_;  // the components still to take, the next one last
    std::vector<PendingLink> pending_;
    std::string name_ = ".";
    bool exists_ = false;
    struct stat entry_ {};
    int links_ = 0;
    int races_ = 0;
    bool refused_link_ = false;
};

// A directory opened to look names up in: readable (for a listing) where it may be read, else
// for search only. `name` is not followed where it is a link.
int open_directory(int directory, const char* name);

// Whether two looks saw the same file.
inline bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace host
