// The temporary files that the programs write beside a name before it is replaced
// (host/files/replacement_file.h): those a directory holds, and the traced calls made on them.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/files/replacement_file.h"

namespace pw::testing {

inline bool is_temporary_file_name(const std::string& name) {
    pid_t process = 0;
    return host::is_temporary_name(name.c_str(), process);
}

// The temporary files in the directory, by name.
inline std::vector<std::string> temporary_files(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        if (is_temporary_file_name(name)) names.push_back(name);
    }
    return names;
}

// Whether a traced call (what the fault injector names it by, tests/support/fault_trace.h)
// was made on a temporary file in the directory of that last component.
inline bool on_temporary_file(const std::string& on, std::string_view directory) {
    std::istringstream words(on);
    const std::string prefix = std::string(directory) + "/";
    for (std::string word; words >> word;) {
        if (word.rfind(prefix, 0) != 0) continue;
        std::string name = word.substr(prefix.size());
        name = name.substr(0, name.find('('));  // "(created)"
        if (is_temporary_file_name(name)) return true;
    }
    return false;
}

}  // namespace pw::testing
