// Opening paths beneath a directory: the walk of our own gives what the kernel's openat2 with
// RESOLVE_BENEATH gives, path by path, and neither ever opens anything above the directory.
#include "host/files/beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/system_calls.h"
#include "tests/support/temp_directory.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using pw::testing::TempDirectory;
using pw::testing::write_file;

// What opening a path came to: the file it opened (its inode), or the errno.
struct Outcome {
    ino_t node = 0;
    int error = 0;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    if (outcome.error != 0) return out << "errno " << std::strerror(outcome.error);
    return out << "inode " << outcome.node;
}

Outcome outcome_of(int fd) {
    if (fd < 0) return {0, errno};
    struct stat info {};
    ::fstat(fd, &info);
    ::close(fd);
    return {info.st_ino, 0};
}

ino_t node_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

// root/drive is the directory beneath which paths are opened; root/outside lies beside it.
class Beneath : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(drive / "sub" / "deeper");
        fs::create_directories(outside);
        write_file(drive / "file", "in");
        write_file(drive / "sub" / "inner", "inner");
        write_file(outside / "victim", "victim");
        fs::create_symlink("file", drive / "same");
        fs::create_symlink("../file", drive / "sub" / "up");
        fs::create_symlink("sub/deeper/..", drive / "back");  // sub, by way of its child
        fs::create_symlink("../outside/victim", drive / "out");
        fs::create_symlink((outside / "victim").string(), drive / "absolute");
        fs::create_symlink((drive / "file").string(), drive / "absolute_inside");
        fs::create_symlink("../../outside", drive / "sub" / "climb");
        fs::create_symlink("chain2", drive / "chain1");
        fs::create_symlink("sub/up", drive / "chain2");
        fs::create_symlink("loop2", drive / "loop1");
        fs::create_symlink("loop1", drive / "loop2");
        fs::create_symlink("nothing", drive / "dangling");
        fs::create_symlink("..", drive / "parent");
        root_fd = ::open(drive.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(root_fd, 0);
        kernel_has_openat2 = probe_beneath_method(root_fd) == BeneathMethod::kernel;
    }
    void TearDown() override { ::close(root_fd); }

    Outcome open_with(BeneathMethod method, const std::string& path, int flags = O_RDONLY) {
        return outcome_of(open_beneath(method, root_fd, path, flags, 0644));
    }

    TempDirectory directory;
    fs::path drive = directory / "drive", outside = directory / "outside";
    int root_fd = -1;
    bool kernel_has_openat2 = false;
};

TEST_F(Beneath, TheWalkOpensWhatItShould) {
    struct Row {
        const char* path;
        const char* opens;  // beneath the drive; nullptr: fails
        int error;
    };
    const Row rows[] = {
        {"file", "file", 0},
        {"sub/inner", "sub/inner", 0},
        {"sub/../file", "file", 0},
        {"same", "file", 0},
        {"sub/up", "file", 0},
        {"back/inner", "sub/inner", 0},
        {"chain1", "file", 0},  // chain1 -> chain2 -> sub/up -> ../file
        {"", ".", 0},
        {".", ".", 0},
        {"sub/..", ".", 0},
        {"..", nullptr, EXDEV},
        {"sub/../../outside/victim", nullptr, EXDEV},
        {"out", nullptr, EXDEV},
        {"absolute", nullptr, EXDEV},
        {"absolute_inside", nullptr, EXDEV},  // an absolute link leads outside, wherever to
        {"sub/climb/victim", nullptr, EXDEV},
        {"parent/outside/victim", nullptr, EXDEV},
        {"loop1", nullptr, ELOOP},
        {"dangling", nullptr, ENOENT},
        {"missing/file", nullptr, ENOENT},
        {"file/x", nullptr, ENOTDIR},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        Outcome expected =
            row.opens ? Outcome{node_of(drive / row.opens), 0} : Outcome{0, row.error};
        EXPECT_EQ(open_with(BeneathMethod::walk, row.path), expected);
        if (kernel_has_openat2) {
            EXPECT_EQ(open_with(BeneathMethod::kernel, row.path), expected);
        }
    }
    EXPECT_EQ(pw::testing::read_file(outside / "victim"), "victim");
}

TEST_F(Beneath, TheWalkKeepsToTheFlagsAsTheKernelDoes) {
    if (!kernel_has_openat2) GTEST_SKIP() << "no openat2 here: the kernel cannot be compared";
    struct Row {
        const char* path;
        int flags;
    };
    const Row rows[] = {
        {"same", O_RDONLY | O_NOFOLLOW},            // a last link is not followed: ELOOP
        {"sub/up", O_RDONLY | O_NOFOLLOW},          // nor on the way's end
        {"back", O_RDONLY | O_NOFOLLOW},            //
        {"sub", O_RDONLY | O_DIRECTORY},            // a directory
        {"file", O_RDONLY | O_DIRECTORY},           // ENOTDIR
        {"back", O_PATH | O_DIRECTORY},             // a link to a directory, followed
        {"same", O_WRONLY | O_CREAT | O_EXCL},      // EEXIST: O_EXCL follows no link
        {"fresh", O_WRONLY | O_CREAT | O_EXCL},     // made beneath
        {"dangling", O_WRONLY | O_CREAT},           // made where the link points
        {"sub/climb/new", O_WRONLY | O_CREAT},      // EXDEV: nothing made outside
        {"out", O_WRONLY | O_TRUNC},                // EXDEV: nothing cut outside
        {"parent", O_PATH},                         // EXDEV
        {"sub/deeper/../../file", O_RDONLY},        //
        {"sub/deeper/../../../outside", O_RDONLY},  // EXDEV
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        Outcome by_kernel = open_with(BeneathMethod::kernel, row.path, row.flags);
        // What the kernel made, the walk must find made, so it is undone between the two.
        std::error_code ignored;
        fs::remove(drive / "fresh", ignored);
        fs::remove(drive / "nothing", ignored);
        Outcome by_walk = open_with(BeneathMethod::walk, row.path, row.flags);
        if (by_kernel.error == 0) {
            EXPECT_EQ(by_walk.error, 0);
        } else {
            EXPECT_EQ(by_walk, by_kernel);
        }
        fs::remove(drive / "fresh", ignored);
        fs::remove(drive / "nothing", ignored);
    }
    EXPECT_FALSE(fs::exists(outside / "new"));
    EXPECT_EQ(pw::testing::read_file(outside / "victim"), "victim");
}

TEST_F(Beneath, TheKernelsWayIsTakenWhereItWorks) {
    // openat2 came with Linux 5.6; a kernel that has it answers a plain call.
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH;
    Outcome plain = outcome_of(sys::openat2(root_fd, ".", how));
    EXPECT_EQ(probe_beneath_method(root_fd),
              plain.error == 0 ? BeneathMethod::kernel : BeneathMethod::walk);
}

}  // namespace
}  // namespace host
