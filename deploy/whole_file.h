// The one way pwdeploy writes a file on a medium that is a directory: whole or not at all,
// through the host's writer of whole files. The bytes go to a new file of a temporary 8.3 name
// beside the name (~PW00B7K.Q3Z, which every DOS file system takes), which is put on the medium
// and then renamed to the name, and the directory is put on the medium: so that after a signal,
// a kill, a full disk or a power cut the name shows the old file or the new one, never a cut
// one, and a link of that name is replaced, never written through.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace deploy {

enum class Placement {
    replace,        // the name's old file, if any, gives way
    new_name_only,  // EEXIST where the name holds anything: nothing is ever replaced
};

struct WriteOutcome {
    int error = 0;               // 0: done; else the errno of the step that failed
    std::string_view step = {};  // what failed: "create", "write", "sync", "rename", ...
    bool placed = false;         // the name holds the new file (a later step failed)
    bool ok() const { return error == 0; }
};

// Writes `bytes` as `name` of the directory. The new file has the read bits of `mode_from`
// (the file it replaces or is copied from; at most 0644, else 0644), its owner's write bit and
// its group where that can be given (else no group bits); the umask may take more away. A
// failure leaves no temporary file behind.
WriteOutcome write_whole(int directory, const std::string& name, std::string_view bytes,
                         const struct stat* mode_from, Placement placement);

// Removes the name and puts the directory on the medium.
WriteOutcome remove_name(int directory, const std::string& name);

}  // namespace deploy
