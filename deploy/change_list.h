// What pwdeploy shows before it installs: each change that pwboot's result makes to the boot
// file, one a line, the changes that need the user's consent marked.
#pragma once

#include <string>
#include <string_view>

#include "deploy/boot_check.h"

namespace deploy {

struct ChangeSummary {
    std::string_view command;  // PWTUNE 5
    bool boot_file_absent = false;
    bool text_after_end_mark = false;  // the boot file has text after a Ctrl-Z, which is lost
};

// Whether the changes need the user's consent.
bool needs_consent(const ResultCheck& check, const ChangeSummary& summary);

// The lines that list the changes, each ending in LF; `file` names the boot file
// (/mnt/dos/AUTOEXEC.BAT, say).
std::string describe_changes(const ResultCheck& check, const ChangeSummary& summary,
                             std::string_view file);

}  // namespace deploy
