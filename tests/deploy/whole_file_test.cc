/*
 * Checks that a file is written whole or not at all, and that names are removed. write_whole and
 * remove_name work on a name relative to an open directory descriptor, which the fixture opens on
 * a fresh temporary directory. They answer with an outcome that holds the errno and the step that
 * failed. The tests then compare the contents and the full list of names, so a temporary file left
 * behind would show.
 */
#include "deploy/whole_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "tests/support/temp_directory.h"

namespace deploy {
namespace {

using pw::testing::read_file;
using pw::testing::TempDirectory;
using pw::testing::write_file;
namespace fs = std::filesystem;

class WholeFile : public ::testing::Test {
  protected:
    void SetUp() override {
        directory_fd = ::open(directory.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(directory_fd, 0);
    }
    // Runs before the members are destroyed, so the descriptor is closed while the TempDirectory
    // object still exists.
    void TearDown() override { ::close(directory_fd); }

    // Lists the directory's own entries, without those in subdirectories. The set makes the order
    // in which they are read irrelevant.
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(directory.path()))
            found.insert(entry.path().filename());
        return found;
    }

    TempDirectory directory;
    int directory_fd = -1;
};

TEST_F(WholeFile, ReplacesTheOldFileAndLeavesNothingElse) {
    write_file(directory / "autoexec.bat", "old\r\n");
    // Taken before the write, since afterwards the name belongs to the new file.
    struct stat old;
    ASSERT_EQ(::stat((directory / "autoexec.bat").c_str(), &old), 0);
    EXPECT_TRUE(
        write_whole(directory_fd, "autoexec.bat", "new\r\n", &old, Placement::replace).ok());
    EXPECT_EQ(read_file(directory / "autoexec.bat"), "new\r\n");
    EXPECT_EQ(names(), std::set<std::string>{"autoexec.bat"});
}

TEST_F(WholeFile, ANewNameOnlyNeverReplaces) {
    write_file(directory / "AUTOEXEC.001", "earlier backup");
    WriteOutcome outcome =
        write_whole(directory_fd, "AUTOEXEC.001", "backup", nullptr, Placement::new_name_only);
    // The existing file is reported as an error, and the text and the list of names below show
    // that it was neither changed nor joined by another file.
    EXPECT_EQ(outcome.error, EEXIST);
    EXPECT_EQ(read_file(directory / "AUTOEXEC.001"), "earlier backup");
    EXPECT_EQ(names(), std::set<std::string>{"AUTOEXEC.001"});
    EXPECT_TRUE(
        write_whole(directory_fd, "AUTOEXEC.002", "backup", nullptr, Placement::new_name_only)
            .ok());
    EXPECT_EQ(read_file(directory / "AUTOEXEC.002"), "backup");
}

// A link of the name is replaced, never written through.
TEST_F(WholeFile, ALinkOfTheNameIsReplaced) {
    write_file(directory / "elsewhere", "not to be written");
    fs::create_symlink(directory / "elsewhere", directory / "AUTOEXEC.BAT");
    EXPECT_TRUE(write_whole(directory_fd, "AUTOEXEC.BAT", "new", nullptr, Placement::replace).ok());
    // is_symlink looks at the name itself and does not follow it, so this shows that a plain file
    // has taken the link's place.
    EXPECT_FALSE(fs::is_symlink(directory / "AUTOEXEC.BAT"));
    EXPECT_EQ(read_file(directory / "elsewhere"), "not to be written");
}

// A rename that fails (a directory has the name) leaves the directory as it was.
TEST_F(WholeFile, AFailureLeavesNoTemporaryFile) {
    // A file cannot be renamed over a directory, so the failure comes at the last step, when the
    // temporary file has already been written and has to be removed.
    fs::create_directory(directory / "AUTOEXEC.BAT");
    write_file(directory / "AUTOEXEC.BAT" / "inside", "x");
    WriteOutcome outcome =
        write_whole(directory_fd, "AUTOEXEC.BAT", "new", nullptr, Placement::replace);
    EXPECT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.step, "rename");
    EXPECT_EQ(names(), std::set<std::string>{"AUTOEXEC.BAT"});
}

TEST_F(WholeFile, TheModeComesFromTheFileItReplaces) {
    // The mode of a file made without a model depends on the umask, so it is fixed for the test
    // and put back at the end.
    const mode_t umask_was = ::umask(022);
    struct Row {
        mode_t from;
        mode_t made;
    };
    // Execute bits are dropped (0755 gives 0644) and the owner can always write (0444 gives 0644).
    for (const Row& row : {Row{0600, 0600}, Row{0640, 0640}, Row{0755, 0644}, Row{0444, 0644}}) {
        SCOPED_TRACE(row.from);
        // The model is made up and need not match the file on disk: in the second turn F has mode
        // 0600 from the first, yet it gets 0640. The group is the process's own, as a zeroed stat
        // would name group 0.
        struct stat from {};
        from.st_mode = S_IFREG | row.from;
        from.st_gid = ::getegid();
        ASSERT_TRUE(write_whole(directory_fd, "F", "x", &from, Placement::replace).ok());
        struct stat made;
        ASSERT_EQ(::stat((directory / "F").c_str(), &made), 0);
        // The mask cuts off the file type and keeps the permission, set-id and sticky bits.
        EXPECT_EQ(made.st_mode & 07777, row.made);
    }
    struct stat made;
    ASSERT_TRUE(write_whole(directory_fd, "G", "x", nullptr, Placement::replace).ok());
    ASSERT_EQ(::stat((directory / "G").c_str(), &made), 0);
    // Without a model the mode is 0666 less the umask's 022.
    EXPECT_EQ(made.st_mode & 07777, 0644u);
    ::umask(umask_was);
}

TEST_F(WholeFile, ANameIsRemovedForGood) {
    write_file(directory / "PWTEMP.BAT", "x");
    EXPECT_TRUE(remove_name(directory_fd, "PWTEMP.BAT").ok());
    EXPECT_TRUE(names().empty());
    // Removing a name that is gone is reported as ENOENT and not passed over as success.
    EXPECT_EQ(remove_name(directory_fd, "PWTEMP.BAT").error, ENOENT);
}

}  // namespace
}  // namespace deploy
