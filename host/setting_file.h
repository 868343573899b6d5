// A host file that a setting names (PW_SCREEN_DUMP, PW_PORT_LOG): a file of the user who runs
// the program, never one that another user planted. The directory that holds it is found once,
// at start, by the walk of the drives (path_walk.h), which follows only the links that the link
// rule lets through, and the file is looked up in it without following a link at its name. Only
// a regular file with one name, or none yet, is accepted; in a sticky directory that others may
// write to (a shared place such as /tmp) only a file of the user or of the directory's owner.
// What could make the program wait (a FIFO) or act (a device) is never opened.
#pragma once

#include <sys/types.h>

#include <string>

#include "host/system_calls.h"

namespace host {

// The mode a created one gets; the umask can take bits away.
inline constexpr mode_t setting_file_mode = 0644;

struct SettingFile {
    Descriptor directory;  // the directory that holds the file
    std::string name;      // its name there
};

// Opens the directory that holds `path`. Throws SettingError naming `setting` when there is
// none, when the way to it crosses a link the rule refuses, or when `path` cannot name a file
// (empty, too long, ending in a directory).
SettingFile find_setting_file(const char* setting, const std::string& path);

// Opens the file that the name holds now with `flags` (never following a link, never
// waiting) once it has passed the checks above. An invalid descriptor when there is no file
// of that name; SettingError naming `setting` for anything refused or that cannot be opened.
Descriptor open_existing_setting_file(const char* setting, const std::string& path,
                                      const SettingFile& file, int flags);

}  // namespace host
