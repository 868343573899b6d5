// What the host layer's own options print: the usage of `--help` and the version of
// `--version`. The program tells what it does and what its command tail takes; the host adds
// its own options and settings.
#pragma once

#include <string>
#include <string_view>

namespace host {

struct ProgramDescription {
    std::string_view command;      // "pwtune"
    std::string_view synopsis;     // what follows the command on the usage line: "[SETTING]"
    std::string_view description;  // what the program does and its command tail, whole lines
};

// The usage: the command and its synopsis, the description, the host's options and settings,
// and where the manual page is.
std::string usage_text(const ProgramDescription& program);

// The command's name and the package's version, on one line.
std::string version_text(const ProgramDescription& program);

}  // namespace host
