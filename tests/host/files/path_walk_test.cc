// Walking paths beneath a directory as a drive's names are walked: each path reaches what the
// kernel's own look-up would reach, links followed, and never anything above the directory; a
// host path's walk goes wherever the path leads; and every link is judged by the link rule.
#include "host/files/path_walk.h"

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

// Walks the path from `start` and follows its last entry: the inode reached, or the errno.
Outcome walk_to(int start, const std::string& path, WalkBounds bounds = WalkBounds::beneath_start) {
    PathWalk walk(start, bounds);
    int error = walk.walk(path, NameMatch::exact);
    if (error == 0) error = walk.follow();
    if (error != 0) return {0, error};
    if (!walk.exists()) return {0, ENOENT};
    return {walk.entry().st_ino, 0};
}

ino_t node_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

// root/drive is the directory beneath which paths are opened; root/outside lies beside it.
class Walk : public ::testing::Test {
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
    }
    void TearDown() override { ::close(root_fd); }

    Outcome open_with(const std::string& path) { return walk_to(root_fd, path); }

    // What the path reaches (beneath the drive; nullptr: it fails, with `error`).
    struct OpensRow {
        const char* path;
        const char* opens;
        int error;
    };
    void expect_reached(const OpensRow& row) {
        SCOPED_TRACE(row.path);
        Outcome expected =
            row.opens ? Outcome{node_of(drive / row.opens), 0} : Outcome{0, row.error};
        EXPECT_EQ(open_with(row.path), expected);
    }

    TempDirectory directory;
    fs::path drive = directory / "drive", outside = directory / "outside";
    int root_fd = -1;
};

TEST_F(Walk, TheWalkOpensWhatItShould) {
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
    for (const auto& row : rows) expect_reached(row);
    EXPECT_EQ(pw::testing::read_file(outside / "victim"), "victim");
}

// Where the walk stops: at the last entry, a link not followed, until follow() is asked; a link
// to nothing ends where the missing entry would be, which is where a new file is made.
TEST_F(Walk, TheWalkStopsAtTheLastEntryAndFollowsItOnlyWhenAsked) {
    struct Row {
        const char* path;
        const char* name;           // the entry reached, without following
        const char* followed_name;  // after follow(); nullptr: follow() fails with `error`
        bool followed_exists;
        int error;
    };
    const Row rows[] = {
        {"same", "same", "file", true, 0},
        {"sub/up", "up", "file", true, 0},
        {"back", "back", ".", true, 0},  // "sub/deeper/..": the directory sub itself
        {"dangling", "dangling", "nothing", false, 0},
        {"fresh", "fresh", "fresh", false, 0},
        {"out", "out", nullptr, false, EXDEV},
        {"parent", "parent", nullptr, false, EXDEV},
        {"sub/deeper/../../file", "file", "file", true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        PathWalk walk(root_fd, WalkBounds::beneath_start);
        ASSERT_EQ(walk.walk(row.path, NameMatch::exact), 0);
        EXPECT_EQ(walk.name(), row.name);
        int followed = walk.follow();
        EXPECT_EQ(followed, row.error);
        if (row.followed_name) {
            EXPECT_EQ(walk.name(), row.followed_name);
            EXPECT_EQ(walk.exists(), row.followed_exists);
        }
    }
    EXPECT_EQ(walk_to(root_fd, "sub/climb/new"), (Outcome{0, EXDEV}));
    EXPECT_FALSE(fs::exists(outside / "new"));
    EXPECT_EQ(pw::testing::read_file(outside / "victim"), "victim");
}

// A host path's walk (PW_SCREEN_DUMP, PW_PORT_LOG) is bounded by nothing: ".." goes above where
// it began and an absolute link goes on from the root.
TEST_F(Walk, AHostPathGoesWhereverItLeads) {
    const OpensRow rows[] = {
        // What the path reaches, beside the drive.
        {"..", ".", 0},
        {"out", "outside/victim", 0},
        {"absolute", "outside/victim", 0},
        {"absolute_inside", "drive/file", 0},
        {"sub/climb/victim", "outside/victim", 0},
        {"loop1", nullptr, ELOOP},
        {"dangling", nullptr, ENOENT},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        Outcome expected =
            row.opens ? Outcome{node_of(directory / row.opens), 0} : Outcome{0, row.error};
        EXPECT_EQ(walk_to(root_fd, row.path, WalkBounds::whole_host), expected);
    }
}

// --- The link rule: whose links are followed -------------------------------------------------

constexpr uid_t other_user = 65534;  // nobody, who plants links for the user running the test

// The tree of the link cases, with some of its entries given to the other user.
class LinkRule : public Walk {
  protected:
    void SetUp() override {
        if (::geteuid() == 0) {
            Walk::SetUp();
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
    for (const auto& row : rows) expect_reached(row);
}

// Their link to nothing, or to a directory, leads nowhere a new file could be made.
TEST_F(LinkRule, NoPlaceIsFoundThroughALinkThatIsNotFollowed) {
    for (const char* path : {"their_dangling_link", "their_directory_link/new"}) {
        SCOPED_TRACE(path);
        PathWalk walk(root_fd, WalkBounds::beneath_start);
        int error = walk.walk(path, NameMatch::exact);
        if (error == 0) error = walk.follow();
        EXPECT_EQ(error, EACCES);
        EXPECT_TRUE(walk.refused_link());
    }
    PathWalk mine(root_fd, WalkBounds::beneath_start);
    EXPECT_EQ(mine.walk("dangling", NameMatch::exact), 0);
    EXPECT_EQ(mine.follow(), 0);
    EXPECT_FALSE(mine.refused_link());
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
        Outcome outcome = open_with("their_link_to_swapped");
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

TEST_F(Walk, AnyDepthIsReachedWithAFewDescriptors) {
    DeepTree tree(drive, levels);
    tree.put_file(levels, "deepest", "deep");
    fs::create_symlink(DeepTree::way(levels) + "deepest", drive / "down");
    // 1300 levels down, a link back up to the top: "../" 1300 times and "file", 3904 bytes.
    constexpr int part_way = 1300;
    tree.put_link(part_way, repeated("../", part_way) + "file", "up");
    const ino_t deepest = tree.node(levels, "deepest"), top = node_of(drive / "file");
    pid_t child = ::fork();
    if (child == 0) {
        rlimit limit{few_descriptors, few_descriptors};
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(2);
        bool down = open_with("down") == Outcome{deepest, 0};
        bool up = open_with(DeepTree::way(part_way) + "up") == Outcome{top, 0};
        bool plain = open_with(DeepTree::way(levels) + "deepest") == Outcome{deepest, 0};
        ::_exit(down && up && plain ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Renames anywhere on the machine racing with a look-up that climbs up and down: the walk goes
// back along its own way and always answers.
TEST_F(Walk, ALookUpThatClimbsWhileRenamesRaceIsAnswered) {
    const std::string climbing = repeated("sub/../", 300) + "file";
    RacingRenames renames(directory / "elsewhere");
    const Outcome expected{node_of(drive / "file"), 0};
    for (int run = 0; run < 40; ++run) EXPECT_EQ(open_with(climbing), expected);
}

}  // namespace
}  // namespace host
