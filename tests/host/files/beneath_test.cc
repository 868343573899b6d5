// Opening paths beneath a directory: the walk of our own gives what the kernel's openat2 with
// RESOLVE_BENEATH gives, path by path, and neither ever opens anything above the directory.
#include "host/files/beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "host/system_calls.h"
#include "tests/support/deep_tree.h"
#include "tests/support/racing_renames.h"
#include "tests/support/temp_directory.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using pw::testing::DeepTree;
using pw::testing::RacingRenames;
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
    // What openat2 gives by itself, following links as it does: what the walk keeps to.
    Outcome open_by_kernel_alone(const std::string& path, int flags) {
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
        how.mode = (flags & O_CREAT) != 0 ? 0644 : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        return outcome_of(sys::openat2(root_fd, path.c_str(), how));
    }

    // What the path opens (beneath the drive; nullptr: it fails, with `error`), both ways.
    struct OpensRow {
        const char* path;
        const char* opens;
        int error;
    };
    void expect_both_ways(const OpensRow& row) {
        SCOPED_TRACE(row.path);
        Outcome expected =
            row.opens ? Outcome{node_of(drive / row.opens), 0} : Outcome{0, row.error};
        EXPECT_EQ(open_with(BeneathMethod::walk, row.path), expected);
        if (kernel_has_openat2) {
            EXPECT_EQ(open_with(BeneathMethod::kernel, row.path), expected);
        }
    }

    TempDirectory directory;
    fs::path drive = directory / "drive", outside = directory / "outside";
    int root_fd = -1;
    bool kernel_has_openat2 = false;
};

TEST_F(Beneath, TheWalkOpensWhatItShould) {
    const OpensRow rows[] = {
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
    for (const auto& row : rows) expect_both_ways(row);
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
        Outcome by_kernel = open_by_kernel_alone(row.path, row.flags);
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

// --- The link rule: whose links are followed -------------------------------------------------

constexpr uid_t other_user = 65534;  // nobody, who plants links for the user running the test

// The tree of the link cases, with some of its entries given to the other user.
class LinkRule : public Beneath {
  protected:
    void SetUp() override {
        if (::geteuid() == 0) {
            Beneath::SetUp();
        } else {
            GTEST_SKIP() << "giving links to another user needs the superuser";
        }
        write_file(drive / "theirs", "theirs");
        give("theirs");
        plant("file", "their_link_to_mine");
        plant("theirs", "their_link_to_theirs");
        plant("nothing", "their_dangling_link");
        fs::create_symlink("chain_b", drive / "chain_a");
        plant("file", "chain_b");  // a link of theirs in the middle of a chain of mine
        plant("chain_d", "chain_c");
        plant("theirs", "chain_d");
        plant("sub", "their_directory_link");
        plant("..", "sub/their_parent_link");
        plant("sub/..", "their_link_to_here");
        // A shared sticky directory as /tmp is, one shared by its owner, and a sticky one that
        // only its owner writes to.
        for (const char* directory : {"tmp", "their_tmp", "private"}) {
            fs::create_directories(drive / directory);
            fs::permissions(drive / directory, fs::perms::all | fs::perms::sticky_bit);
        }
        give("their_tmp");
        fs::permissions(drive / "private", fs::perms::owner_all | fs::perms::sticky_bit);
        fs::create_symlink("../file", drive / "tmp" / "my_link");
        plant("../theirs", "tmp/their_link");
        plant("../theirs", "their_tmp/their_link");
        plant("../theirs", "private/their_link");
    }

    void give(const std::string& name) {
        ASSERT_EQ(::lchown((drive / name).c_str(), other_user, other_user), 0) << name;
    }
    void plant(const std::string& target, const std::string& name) {
        fs::create_symlink(target, drive / name);
        give(name);
    }
};

TEST_F(LinkRule, TheirLinksAreFollowedOnlyToTheirOwnFilesAndNotInSharedPlaces) {
    const OpensRow rows[] = {
        {"same", "file", 0},  // the user's own link to the user's own file
        {"their_link_to_mine", nullptr, EACCES},
        {"their_link_to_theirs", "theirs", 0},
        {"their_dangling_link", nullptr, EACCES},
        {"dangling", nullptr, ENOENT},  // the user's own: a file that does not exist
        {"chain_a", nullptr, EACCES},   // each link of a chain is checked
        {"chain_c", "theirs", 0},
        {"their_directory_link/inner", nullptr, EACCES},
        {"back/inner", "sub/inner", 0},
        {"sub/their_parent_link/file", nullptr, EACCES},
        {"their_link_to_here/file", nullptr, EACCES},
        {"tmp/my_link", "file", 0},
        {"tmp/their_link", nullptr, EACCES},  // to their own file, but in a shared place
        {"their_tmp/their_link", "theirs", 0},
        {"private/their_link", "theirs", 0},
    };
    for (const auto& row : rows) expect_both_ways(row);
}

TEST_F(LinkRule, NothingIsMadeThroughALinkThatIsNotFollowed) {
    for (BeneathMethod method : {BeneathMethod::walk, BeneathMethod::kernel}) {
        if (method == BeneathMethod::kernel && !kernel_has_openat2) continue;
        EXPECT_EQ(open_with(method, "their_dangling_link", O_WRONLY | O_CREAT),
                  (Outcome{0, EACCES}));
        EXPECT_EQ(open_with(method, "their_directory_link/new", O_WRONLY | O_CREAT),
                  (Outcome{0, EACCES}));
    }
    EXPECT_FALSE(fs::exists(drive / "nothing"));
    EXPECT_FALSE(fs::exists(drive / "sub" / "new"));
}

// The target of their link swapped again and again between a file of theirs and one of the
// user's (renameat2 RENAME_EXCHANGE): whatever the walk finds at each look, it never opens the
// user's file through their link.
TEST_F(LinkRule, ATargetSwappedWhileTheWalkLooksAtItIsCheckedAgain) {
    fs::rename(drive / "theirs", drive / "swapped");
    plant("swapped", "their_link_to_swapped");
    write_file(drive / "spare", "mine");  // the user's, exchanged with theirs under the name
    const ino_t mine = node_of(drive / "spare");
    std::atomic<bool> stop{false};
    std::thread swaps([&] {
        while (!stop) ::renameat2(root_fd, "swapped", root_fd, "spare", RENAME_EXCHANGE);
    });
    int reached_mine = 0, refused = 0;
    for (int attempt = 0; attempt < 20000; ++attempt) {
        Outcome outcome = open_with(BeneathMethod::walk, "their_link_to_swapped");
        reached_mine += outcome.node == mine ? 1 : 0;
        refused += outcome.error == EACCES ? 1 : 0;
    }
    stop = true;
    swaps.join();
    EXPECT_EQ(reached_mine, 0);
    EXPECT_GT(refused, 0);  // the swaps did come between the looks
}

// --- Depth and races ---------------------------------------------------------------------------

// A descriptor limit far below the depth of the paths: the walk keeps only a few open.
constexpr rlim_t few_descriptors = 32;
constexpr int levels = 1500;  // "d/" 1500 times: 3000 bytes, within a path's 4096

std::string repeated(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

TEST_F(Beneath, AnyDepthIsReachedWithAFewDescriptors) {
    DeepTree tree(drive, levels);
    tree.put_file(levels, "deepest", "deep");
    fs::create_symlink(DeepTree::way(levels) + "deepest", drive / "down");
    // 1300 levels down, a link back up to the top: "../" 1300 times and "file", 3904 bytes.
    constexpr int part_way = 1300;
    tree.put_link(part_way, repeated("../", part_way) + "file", "up");
    const ino_t deepest = tree.node(levels, "deepest"), top = node_of(drive / "file");
    for (BeneathMethod method : {BeneathMethod::walk, BeneathMethod::kernel}) {
        if (method == BeneathMethod::kernel && !kernel_has_openat2) continue;
        SCOPED_TRACE(method == BeneathMethod::kernel ? "kernel" : "walk");
        pid_t child = ::fork();
        if (child == 0) {
            rlimit limit{few_descriptors, few_descriptors};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(2);
            bool down = open_with(method, "down") == Outcome{deepest, 0};
            bool up = open_with(method, DeepTree::way(part_way) + "up") == Outcome{top, 0};
            bool plain =
                open_with(method, DeepTree::way(levels) + "deepest") == Outcome{deepest, 0};
            ::_exit(down && up && plain ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// The kernel gives up a look-up with ".." (EAGAIN) when a rename anywhere on the machine raced
// with it, however often it is tried again: the walk then answers, never "no such file".
TEST_F(Beneath, ALookUpThatRenamesElsewhereKeepRacingIsAnswered) {
    if (!kernel_has_openat2) GTEST_SKIP() << "no openat2 here";
    const std::string climbing = repeated("sub/../", 300) + "file";
    RacingRenames renames(directory / "elsewhere");
    const Outcome expected{node_of(drive / "file"), 0};
    int kernel_gave_up = 0;
    for (int run = 0; run < 40; ++run) {
        EXPECT_EQ(open_with(BeneathMethod::kernel, climbing), expected);
        open_how how{};
        how.flags = O_RDONLY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH;
        if (outcome_of(sys::openat2(root_fd, climbing.c_str(), how)).error == EAGAIN)
            ++kernel_gave_up;
    }
    RecordProperty("raw_openat2_eagain_of_40", kernel_gave_up);
}

}  // namespace
}  // namespace host
