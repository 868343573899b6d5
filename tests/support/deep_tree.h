// A chain of directories "d/d/d/..." deeper than a path from the test's temporary directory may
// name (PATH_MAX): made, filled and removed one level at a time through descriptors.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pw::testing {

class DeepTree {
  public:
    static constexpr const char* level_name = "d";

    // `top`/d is level 1, `top`/d/d level 2, and so on down to `levels`.
    DeepTree(const std::filesystem::path& top, int levels) : top_(top), levels_(levels) {
        int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int level = 1; fd >= 0 && level <= levels; ++level) {
            ::mkdirat(fd, level_name, 0755);
            int next = ::openat(fd, level_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
        }
        EXPECT_GE(fd, 0) << "cannot make the deep tree";
        if (fd >= 0) ::close(fd);
    }
    ~DeepTree() {
        // From the deepest level up: its entries, then the level itself from its parent.
        int fd = open_level(levels_);
        for (int level = levels_; fd >= 0 && level >= 1; --level) {
            for (const std::string& name : names_) ::unlinkat(fd, name.c_str(), 0);
            int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = parent;
            if (fd >= 0) ::unlinkat(fd, level_name, AT_REMOVEDIR);
        }
        if (fd >= 0) ::close(fd);
    }
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

    // "d/" once for each level: the path of a level beneath the top.
    static std::string way(int levels) {
        std::string path;
        for (int i = 0; i < levels; ++i) path += std::string(level_name) + "/";
        return path;
    }

    void put_file(int level, const std::string& name, const std::string& bytes) {
        int fd = open_level(level);
        int file = ::openat(fd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(file);
        ::close(fd);
        names_.push_back(name);
    }
    void put_link(int level, const std::string& target, const std::string& name) {
        int fd = open_level(level);
        EXPECT_EQ(::symlinkat(target.c_str(), fd, name.c_str()), 0);
        ::close(fd);
        names_.push_back(name);
    }
    ino_t node(int level, const std::string& name) {
        int fd = open_level(level);
        struct stat info {};
        EXPECT_EQ(::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW), 0);
        ::close(fd);
        return info.st_ino;
    }

  private:
    int open_level(int level) const {
        int fd = ::open(top_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (int i = 1; fd >= 0 && i <= level; ++i) {
            int next = ::openat(fd, level_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
        }
        return fd;
    }

    std::filesystem::path top_;
    int levels_;
    std::vector<std::string> names_;  // of the files and links put in, at any level
};

}  // namespace pw::testing
