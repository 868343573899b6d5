// Drives on real directories for the tests of the real file system: a temporary directory with
// drive C: in it and a directory beside it that no name on the drive may reach.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "host/attach_file_system.h"
#include "host/files/host_file_system.h"
#include "host/settings.h"
#include "tests/support/file_tree.h"

namespace host::drive_testing {

namespace fs = std::filesystem;
using pw::testing::FileTree;

inline constexpr uid_t other_user = 65534;  // nobody
inline constexpr gid_t other_group = 65534;

// The whole file, or the failure of opening it.
struct Read {
    FileFailure failure;
    std::string bytes;
    friend bool operator==(const Read&, const Read&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Read& read) {
    return out << "failure " << static_cast<int>(read.failure.error) << "/"
               << static_cast<int>(read.failure.critical) << ", bytes '" << read.bytes << "'";
}

// A temporary directory with drive C: in it, at root/c, and a directory beside the drive,
// root/outside, that no name on the drive may reach.
class HostDrives : public ::testing::Test {
  protected:
    HostDrives() {
        char pattern[] = "/tmp/pw_drive_XXXXXX";
        base = ::mkdtemp(pattern);
        root = base + "/c";
        fs::create_directories(root);
        fs::create_directories(base + "/outside");
    }
    ~HostDrives() override { fs::remove_all(base); }

    void put(const std::string& relative, const std::string& bytes) {
        fs::create_directories((fs::path(root) / relative).parent_path());
        std::ofstream(root + "/" + relative, std::ios::binary) << bytes;
    }
    void put_outside(const std::string& relative, const std::string& bytes) {
        fs::create_directories((fs::path(base) / "outside" / relative).parent_path());
        std::ofstream(base + "/outside/" + relative, std::ios::binary) << bytes;
    }
    void link(const std::string& target, const std::string& relative) {
        fs::create_directories((fs::path(root) / relative).parent_path());
        fs::create_symlink(target, root + "/" + relative);
    }
    std::string get(const std::string& relative) {
        std::ifstream in(root + "/" + relative, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    std::unique_ptr<HostFileSystem> drives(
        const std::map<std::string, std::string>& settings = {}) {
        return make_host_file_system(
            Settings([settings](const std::string& name) -> std::optional<std::string> {
                auto it = settings.find(name);
                if (it == settings.end()) return std::nullopt;
                return it->second;
            }),
            root);
    }
    static Read read_all(HostFileSystem& files, const std::string& dos_name) {
        auto opened = files.open(dos_name, OpenAccess::read_only);
        if (!opened.ok()) return {opened.failure, ""};
        Read read;
        char buffer[512];
        for (;;) {
            auto got = files.read(opened.value, buffer, sizeof buffer);
            if (!got.ok() || got.value == 0) break;
            read.bytes.append(buffer, got.value);
        }
        files.close(opened.value);
        return read;
    }
    static FileFailure open_for_writing(HostFileSystem& files, const std::string& dos_name) {
        auto opened = files.open(dos_name, OpenAccess::write_only);
        if (opened.ok()) files.close(opened.value);
        return opened.failure;
    }
    static FileFailure create(HostFileSystem& files, const std::string& dos_name) {
        auto created = files.create(dos_name);
        if (created.ok()) files.close(created.value);
        return created.failure;
    }
    FileTree outside_tree() const { return FileTree(base + "/outside"); }

    std::string base, root;
};

inline constexpr FileFailure no_file = FileFailure::dos(DosError::file_not_found);
inline constexpr FileFailure no_path = FileFailure::dos(DosError::path_not_found);
inline constexpr FileFailure denied = FileFailure::dos(DosError::access_denied);

// Runs `check` in a child process as the user nobody, and gives whether it held.
inline bool holds_as_other_user(const std::function<bool()>& check) {
    pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(other_group) != 0 || ::setuid(other_user) != 0) ::_exit(2);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace host::drive_testing
