// Everything a directory holds, links not followed, for telling that nothing in it changed:
// each entry with its kind and its bytes (a link's target).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "tests/support/temp_directory.h"

namespace pw::testing {

struct FileTree {
    explicit FileTree(const std::filesystem::path& directory) {
        namespace fs = std::filesystem;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(directory, error);
             it != fs::recursive_directory_iterator(); it.increment(error)) {
            const fs::path& path = it->path();
            // Lexically: fs::relative would follow a link to the name of what it points to.
            std::string name = path.lexically_relative(directory).string();
            fs::file_status status = fs::symlink_status(path);
            if (fs::is_symlink(status))
                entries[name] = "link " + fs::read_symlink(path).string();
            else if (fs::is_regular_file(status))
                entries[name] = "file " + read_file(path);
            else if (fs::is_directory(status))
                entries[name] = "directory";
            else
                entries[name] = "other";
        }
    }
    friend bool operator==(const FileTree&, const FileTree&) = default;

    std::map<std::string, std::string> entries;  // relative path -> kind and bytes
};

inline std::ostream& operator<<(std::ostream& out, const FileTree& tree) {
    for (const auto& [name, entry] : tree.entries)
        out << name << ": " << entry.substr(0, 60) << "\n";
    return out;
}

}  // namespace pw::testing
