// A file written whole or not at all: its bytes go to a new file of its own beside the name it
// is to have, ".PWTEMP.BAT.unfinished-<process>-<random>" for PWTEMP.BAT, which is put on the
// medium and then renamed over that name, so that the name never shows a cut or mixed copy, and
// a link of that name is replaced, never written through. The new file is locked while it
// lives: an unfinished file that nobody holds locked is what a killed run left behind, and it
// is removed when the same name is written again. Every call returns 0 or an errno.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "host/system_calls.h"

namespace host {

class UnfinishedFile {
  public:
    UnfinishedFile() = default;
    // An unfinished file still there is removed.
    ~UnfinishedFile() { discard(); }
    UnfinishedFile(const UnfinishedFile&) = delete;
    UnfinishedFile& operator=(const UnfinishedFile&) = delete;

    // Creates the new file for `name` of `directory` (whose descriptor is kept) with `mode`,
    // which the umask may narrow, after removing the leftovers of earlier runs.
    int begin(int directory, std::string_view name, mode_t mode);
    int fd() const { return file_.get(); }
    // The directory that holds the name.
    int directory() const { return directory_.get(); }

    // Puts the file's bytes on the medium (fsync).
    int sync();
    // Renames the file to its name and puts the directory entry on the medium; then closes the
    // file. `only_where_nothing_is`: EEXIST where the name has come to hold an entry.
    int put_in_place(bool only_where_nothing_is);
    // Removes the unfinished file and closes it.
    void discard();

  private:
    int create(mode_t mode);

    Descriptor directory_;
    Descriptor file_;
    std::string name_;
    std::string unfinished_name_;
    int slot_ = -1;  // where the end by a signal finds it
};

// Removes every unfinished file of this process, for an end that leaves no time to close them
// (a signal, an exit with files still open). Async-signal-safe.
void remove_unfinished_files() noexcept;

}  // namespace host
