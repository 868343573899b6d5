// A file that replaces a name whole or not at all, the one way the programs write a file: its
// bytes go to a new file of its own beside the name, under a temporary name that is a valid 8.3
// DOS name, so that every DOS file system takes it: "~PW", the process number in five base-36
// digits, a dot and three random base-36 digits (~PW00B7K.Q3Z). Nobody else may open it while it
// is written (mode 0600; on FAT the mount decides). Its end gives it its final mode and group,
// puts it on the medium, renames it over the name, so that the name never shows a cut or mixed
// copy and a link of that name is replaced, never written through, and puts the directory entry
// on the medium. A temporary file whose process has ended is what a killed run left behind; it
// is removed when a file is next made in that directory. What tells a live run's file from a
// leftover is its name, which only its writer made, never a lock that anyone who can open the
// file could take. Every call is async-signal-safe and returns 0 or an errno.
#pragma once

#include <limits.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>

namespace host {

// The length of a temporary name: eight characters, a dot, three more.
inline constexpr std::size_t temporary_name_length = 12;

// What the file is given at its end. The umask takes bits away; the owner's write bit is always
// there, as a DOS file of normal attributes is one its owner can write.
struct FinalAttributes {
    mode_t mode = 0644;
    // Where it cannot be set, the group's bits are dropped.
    std::optional<gid_t> group;
    mode_t umask = 022;  // the process's, read before: a signal handler may not read it
};

class ReplacementFile {
  public:
    ReplacementFile() = default;
    ~ReplacementFile() { discard(); }
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Makes the new file for `name` of `directory` (a descriptor of it is kept), after removing
    // the leftovers of ended runs there.
    int create(int directory, const char* name);
    int fd() const { return file_; }
    int directory() const { return directory_; }
    const char* temporary_name() const { return temporary_; }

    // Gives the file its final mode and group and puts its bytes on the medium.
    int finish(const FinalAttributes& attributes);
    // Renames the file to its name, puts the directory entry on the medium and closes the file.
    // `only_where_nothing_is`: EEXIST where the name has come to hold an entry.
    int put_in_place(bool only_where_nothing_is);
    // Both, one after the other.
    int replace(const FinalAttributes& attributes, bool only_where_nothing_is);
    // Removes the new file and closes it.
    void discard();

  private:
    int directory_ = -1;
    int file_ = -1;
    char name_[NAME_MAX + 1] = {};
    char temporary_[temporary_name_length + 1] = {};
    int slot_ = -1;  // where the end by a signal finds it
};

// Whether `name` is a temporary name of a replacement file, in either case; `process` gets the
// number of the process that made it.
bool is_temporary_name(const char* name, pid_t& process);

// The process's umask.
mode_t process_creation_mask();

// Removes every temporary file of this process, for an end that leaves no time to close them
// (a signal, an exit with files still open).
void remove_unfinished_files() noexcept;

}  // namespace host
