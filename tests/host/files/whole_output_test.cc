// Files opened for output on real directories: written beside their name and put in its place
// whole at the close, after what the name holds has been looked at once more; never a cut copy
// under the name, never a write through a link, never an unfinished file left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/files/host_file_system.h"
#include "host/files/unfinished_file.h"
#include "tests/host/files/host_drives.h"

namespace host {
namespace {

using namespace drive_testing;

// Fixture for tests that open files through a HostFileSystem on a real directory and look at that
// directory directly, before and after the close. The tests plant files and links with `put` and
// `link`, change them behind the file system's back while a handle is open, and then check
// contents, inode numbers, permissions and leftover unfinished files. Every test here is
// parameterised, so it runs once with each `BeneathMethod`. The order matters throughout: what is
// asserted before `close` concerns the old state of the name, what is asserted after it the new
// one.
class WholeOutput : public HostDrives {
  protected:
    // The unfinished files in the drive's root directory.
    std::vector<std::string> unfinished() const {
        // Matches the marker anywhere in the name, so planted leftovers and those of other names
        // count too. A test that expects an exact number must start with none in the directory.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root)) {
            std::string name = entry.path().filename().string();
            if (name.find(".unfinished-") != std::string::npos) names.push_back(name);
        }
        return names;
    }
    // Tells a replaced file from one rewritten in place: the inode changes only if the name was
    // given to another file. `lstat` reports a link's own inode, not its target's, and a missing
    // name gives 0 because `info` starts zeroed.
    ino_t node(const std::string& relative) const {
        struct stat info {};
        ::lstat((root + "/" + relative).c_str(), &info);
        return info.st_ino;
    }
    mode_t permissions(const std::string& relative) const {
        struct stat info {};
        ::lstat((root + "/" + relative).c_str(), &info);
        // The mask drops the file type bits and keeps the set-id and sticky bits, so a stray one
        // of those would fail a comparison with a plain mode such as 0644.
        return info.st_mode & 07777;
    }
};

INSTANTIATE_TEST_SUITE_P(BothWays, WholeOutput,
                         ::testing::Values(BeneathMethod::kernel, BeneathMethod::walk),
                         [](const auto& info) { return method_name(info.param); });

TEST_P(WholeOutput, TheNameHoldsTheOldFileUntilTheCloseThenTheNewOne) {
    put("OUT.TXT", "old contents");
    const ino_t old = node("OUT.TXT");
    auto files = drives();
    auto opened = files->open("C:\\OUT.TXT", OpenAccess::write_only);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(files->truncate(opened.value).ok());
    EXPECT_EQ(files->write(opened.value, "new").value, 3u);
    // The truncation and the write have both succeeded by now, yet a reader of the name still sees
    // the old bytes in the old inode; the changes are in the unfinished file alone.
    EXPECT_EQ(get("OUT.TXT"), "old contents");
    EXPECT_EQ(node("OUT.TXT"), old);
    ASSERT_EQ(unfinished().size(), 1u);
    // `rfind` with position 0 can match only at the start, so a result of 0 means "begins with".
    // The process id is part of the prefix; what follows the last dash is left open.
    EXPECT_EQ(unfinished()[0].rfind(".OUT.TXT.unfinished-" + std::to_string(::getpid()) + "-", 0),
              0u);
    EXPECT_TRUE(files->close(opened.value).ok());
    EXPECT_EQ(get("OUT.TXT"), "new");
    // The old file still held its inode while the new one was being written, so the two numbers
    // cannot coincide by reuse.
    EXPECT_NE(node("OUT.TXT"), old);
    EXPECT_TRUE(unfinished().empty());

    // A handle closed with nothing written or cut leaves the file as it is.
    const ino_t kept = node("OUT.TXT");
    opened = files->open("C:\\OUT.TXT", OpenAccess::write_only);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(files->close(opened.value).ok());
    EXPECT_EQ(get("OUT.TXT"), "new");
    EXPECT_EQ(node("OUT.TXT"), kept);
    EXPECT_TRUE(unfinished().empty());
}

TEST_P(WholeOutput, ACreatedFileIsThereOnceItIsClosed) {
    auto files = drives();
    auto created = files->create("C:\\NEW.TXT");
    ASSERT_TRUE(created.ok());
    EXPECT_FALSE(fs::exists(root + "/NEW.TXT"));
    EXPECT_TRUE(files->close(created.value).ok());
    EXPECT_EQ(get("NEW.TXT"), "");
    EXPECT_TRUE(unfinished().empty());
}

TEST_P(WholeOutput, ALinkOfTheNameIsReplacedNeverWrittenThrough) {
    put("AUTOEXEC.BAT", "boot");
    // The target comes first: PWTEMP.BAT leads to AUTOEXEC.BAT. The second link leads to a name
    // that doesn't exist, where a create that followed it would make NOWHERE.BAT.
    link("AUTOEXEC.BAT", "PWTEMP.BAT");
    link("NOWHERE.BAT", "DANGLING.BAT");
    auto files = drives();
    for (const char* name : {"C:\\PWTEMP.BAT", "C:\\DANGLING.BAT"}) {
        SCOPED_TRACE(name);
        auto opened = files->create(name);
        ASSERT_TRUE(opened.ok());
        files->write(opened.value, "PWTUNE 5\r\n");
        EXPECT_TRUE(files->close(opened.value).ok());
    }
    EXPECT_EQ(get("AUTOEXEC.BAT"), "boot");
    EXPECT_FALSE(fs::exists(root + "/NOWHERE.BAT"));
    for (const char* name : {"PWTEMP.BAT", "DANGLING.BAT"}) {
        // `symlink_status` looks at the name itself. A plain `status` would follow a surviving
        // link to AUTOEXEC.BAT and pass wrongly.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root + "/" + name))) << name;
        EXPECT_EQ(get(name), "PWTUNE 5\r\n");
    }
}

struct ChangeRow {
    const char* name;
    bool existed;  // OUT.TXT before the open ("old"), else created
    // Runs after the write and before the close, as another process might.
    std::function<void()> meanwhile;
    // OUT.TXT afterwards: a regular file's bytes, or unset for nothing at all.
    std::optional<std::string> left;
};

TEST_P(WholeOutput, WhatCameUnderTheNameMeanwhileIsNotWrittenOver) {
    const ChangeRow rows[] = {
        {"a file made where there was none", false, [this] { put("OUT.TXT", "planted"); },
         "planted"},
        {"another file renamed over it", true,
         [this] {
             // Written under another name and then renamed, so that OUT.TXT becomes a different
             // file rather than the same one with new contents.
             put("OTHER.TXT", "swapped");
             fs::rename(root + "/OTHER.TXT", root + "/OUT.TXT");
         },
         "swapped"},
        {"a link put in its place", true,
         [this] {
             // The old file has to go first, since a link cannot be made over an existing name.
             // The expected "aim" is read through the link, which shows the target was not
             // overwritten.
             fs::remove(root + "/OUT.TXT");
             put("AIM.TXT", "aim");
             link("AIM.TXT", "OUT.TXT");
         },
         "aim"},
        {"made read-only", true,
         [this] {
             fs::permissions(root + "/OUT.TXT", fs::perms::owner_read | fs::perms::group_read);
         },
         "old"},
        {"given a second name", true,
         [this] { fs::create_hard_link(root + "/OUT.TXT", root + "/SECOND.TXT"); }, "old"},
        {"removed", true, [this] { fs::remove(root + "/OUT.TXT"); }, std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one directory, so each clears what earlier ones left. Removing a missing
        // name is no error, and removing a link leaves its target alone.
        for (const char* name : {"OUT.TXT", "OTHER.TXT", "AIM.TXT", "SECOND.TXT"})
            fs::remove(root + "/" + name);
        if (row.existed) put("OUT.TXT", "old");
        auto files = drives();
        auto opened = row.existed ? files->open("C:\\OUT.TXT", OpenAccess::write_only)
                                  : files->create("C:\\OUT.TXT");
        ASSERT_TRUE(opened.ok());
        files->truncate(opened.value);
        files->write(opened.value, "new");
        row.meanwhile();
        // The refusal is reported by the close, since the earlier write went to the unfinished
        // file and knew nothing of the change. The new bytes are dropped, and a removed name is
        // not brought back.
        EXPECT_EQ(files->close(opened.value), denied);
        EXPECT_EQ(fs::exists(root + "/OUT.TXT"), row.left.has_value());
        if (row.left) {
            EXPECT_EQ(get("OUT.TXT"), *row.left);
        }
        EXPECT_TRUE(unfinished().empty());
    }
}

// The expected mode is 0644 with every bit taken away that a file open for reading, the replaced
// file or the umask lacks or forbids. For example, 0640 and 0604 share only 0600, so copying from
// both gives 0600; 0755 still gives 0644, as the start has no execute bits.
struct ModeRow {
    const char* name;
    std::vector<mode_t> read_files;  // open for reading when the new file is opened
    std::optional<mode_t> replaced;  // of the file that the new one replaces
    mode_t umask;
    mode_t expected;
};

TEST_P(WholeOutput, ANewFileIsNoWiderThanWhatItCopiesOrReplaces) {
    const ModeRow rows[] = {
        {"nothing copied, nothing replaced", {}, std::nullopt, 022, 0644},
        {"a private boot file", {0600}, std::nullopt, 022, 0600},
        {"a boot file its group reads", {0640}, std::nullopt, 0, 0640},
        {"an executable boot file: never more than 0644", {0755}, std::nullopt, 0, 0644},
        {"a write-only boot file", {0200}, std::nullopt, 022, 0200},
        {"two files copied", {0640, 0604}, std::nullopt, 0, 0600},
        {"a private file replaced", {}, 0600, 0, 0600},
        {"a boot file and a file replaced", {0644}, 0640, 0, 0640},
        {"the umask takes away more", {0644}, std::nullopt, 077, 0600},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(root + "/OUT.TXT");
        // The mode is set by a separate `chmod` because the test process's own umask could narrow
        // a mode given at creation.
        if (row.replaced) {
            put("OUT.TXT", "old");
            ::chmod((root + "/OUT.TXT").c_str(), *row.replaced);
        }
        auto files = drives();
        std::vector<FileHandle> reading;
        for (std::size_t i = 0; i < row.read_files.size(); ++i) {
            const std::string name = "IN" + std::to_string(i) + ".TXT";
            put(name, "in");
            ::chmod((root + "/" + name).c_str(), row.read_files[i]);
            auto opened = files->open("C:\\" + name, OpenAccess::read_only);
            ASSERT_TRUE(opened.ok());
            reading.push_back(opened.value);
        }
        // The umask belongs to the whole process, so the row's value is in force for the open
        // alone and is put back before any assertion can leave the test. The expected modes
        // therefore rest on the umask as it was at the open, not at the close.
        mode_t previous = ::umask(row.umask);
        auto opened = row.replaced ? files->open("C:\\OUT.TXT", OpenAccess::write_only)
                                   : files->create("C:\\OUT.TXT");
        ::umask(previous);
        ASSERT_TRUE(opened.ok());
        // A handle closed unchanged would leave an existing file in place, and the mode read below
        // would be the old file's own.
        files->truncate(opened.value);
        EXPECT_TRUE(files->close(opened.value).ok());
        for (FileHandle handle : reading) files->close(handle);
        EXPECT_EQ(permissions("OUT.TXT"), row.expected);
    }
}

TEST_P(WholeOutput, LeftoversOfAKilledRunAreRemovedWhenTheNameIsWrittenAgain) {
    const std::string prefix = ".OUT.TXT.unfinished-";
    put("OUT.TXT", "old");
    put(prefix + "4242-0123abcd", "left by a killed run");
    put(prefix + "4243-0123abcd", "a live run's");
    put(prefix + "4244-0123abcd", "another user's");
    put(prefix + "4245-not-ours", "no unfinished file's name");
    put(".OTHER.TXT.unfinished-4246-0123abcd", "another name's");
    // A `flock` lock belongs to the open file description, so this one conflicts with a fresh open
    // even within the same process. That lets the test play the live run itself; the descriptor
    // stays open until the end to keep the lock.
    int live = ::open((root + "/" + prefix + "4243-0123abcd").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    // Only root can give a file away. For other users the 4244 file stays an ordinary leftover of
    // their own, so nothing is asserted about it.
    bool as_root = ::geteuid() == 0;
    if (as_root) {
        ASSERT_EQ(::chown((root + "/" + prefix + "4244-0123abcd").c_str(), other_user, 0), 0);
    }
    auto files = drives();
    auto opened = files->open("C:\\OUT.TXT", OpenAccess::write_only);
    ASSERT_TRUE(opened.ok());
    // Checked before anything is written: the open itself clears leftovers. Of the planted files
    // only this one has the right name form, no lock on it and the user's own ownership.
    EXPECT_FALSE(fs::exists(root + "/" + prefix + "4242-0123abcd"));
    EXPECT_TRUE(fs::exists(root + "/" + prefix + "4243-0123abcd"));
    if (as_root) {
        EXPECT_TRUE(fs::exists(root + "/" + prefix + "4244-0123abcd"));
    }
    EXPECT_TRUE(fs::exists(root + "/" + prefix + "4245-not-ours"));
    EXPECT_TRUE(fs::exists(root + "/.OTHER.TXT.unfinished-4246-0123abcd"));
    files->write(opened.value, "new");
    EXPECT_TRUE(files->close(opened.value).ok());
    EXPECT_EQ(get("OUT.TXT"), "new");
    ::close(live);
}

TEST_P(WholeOutput, AnEndWithoutACloseLeavesNoUnfinishedFile) {
    put("OUT.TXT", "old");
    struct End {
        const char* name;
        // Takes the owning pointer by reference so that a row can destroy the file system while
        // the handle is still open.
        std::function<void(std::unique_ptr<HostFileSystem>&)> end;
    };
    const End ends[] = {
        // What the end by a signal calls: async-signal-safe, the file system left as it is.
        {"the signal's removal", [](auto&) { remove_unfinished_files(); }},
        {"the file system taken down", [](auto& files) { files.reset(); }},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.name);
        auto files = drives();
        auto opened = files->open("C:\\OUT.TXT", OpenAccess::write_only);
        ASSERT_TRUE(opened.ok());
        files->write(opened.value, "new");
        // Makes sure there is something to remove; otherwise the emptiness check after `end` would
        // prove nothing.
        ASSERT_EQ(unfinished().size(), 1u);
        end.end(files);
        EXPECT_TRUE(unfinished().empty());
        EXPECT_EQ(get("OUT.TXT"), "old");
    }
}

// A file-size limit (ulimit -f) is a full disk: the write stops short where the limit is, and
// what was written is what the file holds, as on a disk that filled up.
TEST_P(WholeOutput, TheFileSizeLimitIsAFullDisk) {
    constexpr rlim_t limit_bytes = 1024;
    auto files = drives();
    // The limit is set in a child because it covers the whole process, and a lowered hard limit
    // cannot be raised again without privilege. The child reports by exit code: 2 if the limit
    // could not be set, 1 if the write or close went wrong, 0 if all held.
    pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);  // as the programs start: the write fails with EFBIG
        rlimit limit{limit_bytes, limit_bytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        auto created = files->create("C:\\BIG.TXT");
        auto written = files->write(created.value, std::string(2 * limit_bytes, 'x'));
        // Of the 2048 bytes asked for, 1024 fit. The write counts as a success with a smaller
        // count, and the close after it must still put the file in place.
        bool short_write = written.ok() && written.value == limit_bytes;
        ::_exit(short_write && files->close(created.value).ok() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Both parts are needed: a child killed by a signal has no meaningful exit status.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(get("BIG.TXT"), std::string(limit_bytes, 'x'));
}

TEST_P(WholeOutput, ADriveWhoseDirectoryIsRemovedIsNotReadyFromThenOn) {
    const std::string a = base + "/a";
    fs::create_directories(a);
    std::ofstream(a + "/F.TXT") << "disk";
    auto files = drives({{"PW_DRIVE_A", a}});
    // Shows that the drive works beforehand, so the later failures come from the removal.
    ASSERT_EQ(read_all(*files, "A:\\F.TXT").bytes, "disk");
    auto opened = files->create("A:\\NEW.TXT");
    ASSERT_TRUE(opened.ok());
    // Takes the unfinished file of the open handle along with the directory, so the close has
    // neither a file to place nor a directory to place it in.
    fs::remove_all(a);
    constexpr FileFailure not_ready = FileFailure::interrupt(CriticalError::drive_not_ready);
    EXPECT_EQ(files->close(opened.value), not_ready);
    EXPECT_EQ(read_all(*files, "A:\\F.TXT").failure, not_ready);
    EXPECT_EQ(files->create("A:\\NEW.TXT").failure, not_ready);
    fs::create_directories(a);  // a directory made again at the path is not the drive's
    std::ofstream(a + "/F.TXT") << "another";
    // The path is valid again and holds an F.TXT, but the drive stays with the directory it was
    // set up on, so "another" must not be read.
    EXPECT_EQ(read_all(*files, "A:\\F.TXT").failure, not_ready);
    EXPECT_FALSE(files->drive_ready('A'));
}

}  // namespace
}  // namespace host
