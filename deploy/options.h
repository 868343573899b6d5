// pwdeploy's command line: `pwdeploy [OPTIONS] MEDIUM [SETTING]`.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace deploy {

struct Options {
    enum class Action { deploy, help, version };
    Action action = Action::deploy;
    std::string medium;
    std::optional<int> setting;  // 0 to 31, or 150
    std::string boot_directory;  // a DOS path on the medium; empty: its root
    int partition = 0;           // 1 to 4; 0: the first FAT partition
    std::string program;         // PWTUNE.EXE to copy into the boot directory; empty: none
    bool check_only = false;     // --check: show what would change, install nothing
    bool yes = false;            // --yes: install without asking
};

struct UsageError {
    std::string problem;  // "unknown option --frob", say
};

std::variant<Options, UsageError> parse_options(const std::vector<std::string>& arguments);

// The programmer command that pwboot puts into the boot file for the setting: PWTUNE 5, or
// PWTUNE alone.
std::string programmer_command(std::optional<int> setting);

// What --help prints.
std::string usage_text();

}  // namespace deploy
