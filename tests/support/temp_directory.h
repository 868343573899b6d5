// A fresh directory for one test, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pw::testing {

// Names a directory after the running test and the process id, empties it on construction and
// deletes it on destruction; the two free functions write and read whole files as unchanged bytes.
class TempDirectory {
  public:
    TempDirectory() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test ? test->test_suite_name() : "pw") + "_" +
                           (test ? test->name() : "test") + "_" + std::to_string(::getpid());
        // A parameterized test such as Sizes/Wrap.Cuts/0 has slashes in its names, which would
        // nest directories and leave the outer ones behind.
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::temp_directory_path() / name;
        // The name is the same throughout a test, so a second object there would empty the first
        // one's directory.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDirectory() {
        std::error_code ignored;
        // A test may have taken the owner's rights from the directory, which would stop its
        // removal; the error_code overloads keep the destructor from throwing.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A file that cannot be opened reads as an empty string, just as an empty file does.
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace pw::testing
