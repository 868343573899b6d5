// Files opened for output on real directories: written beside their name and put in its place
// whole at the close, after what the name holds has been looked at once more; never a cut copy
// under the name, never a write through a link, never an unfinished file left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/files/host_file_system.h"
#include "host/files/replacement_file.h"
#include "tests/host/files/host_drives.h"
#include "tests/support/refused_system_call.h"

namespace host {
namespace {

using namespace drive_testing;

class WholeOutput : public HostDrives {
  protected:
    // The unfinished files in the drive's root directory.
    std::vector<std::string> unfinished() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root)) {
            std::string name = entry.path().filename().string();
            pid_t process = 0;
            if (is_temporary_name(name.c_str(), process)) names.push_back(name);
        }
        return names;
    }
    ino_t node(const std::string& relative) const {
        struct stat info {};
        ::lstat((root + "/" + relative).c_str(), &info);
        return info.st_ino;
    }
    mode_t permissions(const std::string& relative) const {
        struct stat info {};
        ::lstat((root + "/" + relative).c_str(), &info);
        return info.st_mode & 07777;
    }
};

TEST_F(WholeOutput, TheNameHoldsTheOldFileUntilTheCloseThenTheNewOne) {
    put("OUT.TXT", "old contents");
    const ino_t old = node("OUT.TXT");
    auto files = drives();
    auto opened = files->open("C:\\OUT.TXT", OpenAccess::write_only);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(files->truncate(opened.value).ok());
    EXPECT_EQ(files->write(opened.value, "new").value, 3u);
    EXPECT_EQ(get("OUT.TXT"), "old contents");
    EXPECT_EQ(node("OUT.TXT"), old);
    ASSERT_EQ(unfinished().size(), 1u);
    pid_t maker = 0;
    EXPECT_TRUE(is_temporary_name(unfinished()[0].c_str(), maker));
    EXPECT_EQ(maker, ::getpid());
    EXPECT_EQ(permissions(unfinished()[0]), 0600u);  // nobody else may open it meanwhile
    EXPECT_TRUE(files->close(opened.value).ok());
    EXPECT_EQ(get("OUT.TXT"), "new");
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

TEST_F(WholeOutput, ACreatedFileIsThereOnceItIsClosed) {
    auto files = drives();
    auto created = files->create("C:\\NEW.TXT");
    ASSERT_TRUE(created.ok());
    EXPECT_FALSE(fs::exists(root + "/NEW.TXT"));
    EXPECT_TRUE(files->close(created.value).ok());
    EXPECT_EQ(get("NEW.TXT"), "");
    EXPECT_TRUE(unfinished().empty());
}

TEST_F(WholeOutput, ALinkOfTheNameIsReplacedNeverWrittenThrough) {
    put("AUTOEXEC.BAT", "boot");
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

TEST_F(WholeOutput, WhatCameUnderTheNameMeanwhileIsNotWrittenOver) {
    const ChangeRow rows[] = {
        {"a file made where there was none", false, [this] { put("OUT.TXT", "planted"); },
         "planted"},
        {"another file renamed over it", true,
         [this] {
             put("OTHER.TXT", "swapped");
             fs::rename(root + "/OTHER.TXT", root + "/OUT.TXT");
         },
         "swapped"},
        {"a link put in its place", true,
         [this] {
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
        EXPECT_EQ(files->close(opened.value), denied);
        EXPECT_EQ(fs::exists(root + "/OUT.TXT"), row.left.has_value());
        if (row.left) {
            EXPECT_EQ(get("OUT.TXT"), *row.left);
        }
        EXPECT_TRUE(unfinished().empty());
    }
}

// Where the file system cannot rename only where nothing is (EINVAL, as FUSE drivers without
// the flag answer), the name is looked at once more before the plain rename: a file that came
// under it meanwhile stays, and the new file goes.
TEST_F(WholeOutput, WithoutRenameOnlyWhereNothingIsAFileMadeMeanwhileStays) {
#if !defined(SYS_renameat)
    GTEST_SKIP() << "this architecture renames only with renameat2";
#endif
    auto files = drives();
    pid_t child = ::fork();
    if (child == 0) {
        if (!pw::testing::refuse_system_call(SYS_renameat2, EINVAL)) ::_exit(2);
        auto created = files->create("C:\\NEW.TXT");
        files->write(created.value, "new");
        put("NEW.TXT", "planted");
        bool denied_now = files->close(created.value) == denied;
        auto again = files->create("C:\\FRESH.TXT");
        files->write(again.value, "fresh");
        ::_exit(denied_now && files->close(again.value).ok() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(get("NEW.TXT"), "planted");
    EXPECT_EQ(get("FRESH.TXT"), "fresh");
    EXPECT_TRUE(unfinished().empty());
}

struct ModeRow {
    const char* name;
    std::vector<mode_t> read_files;  // open for reading when the new file is opened
    std::optional<mode_t> replaced;  // of the file that the new one replaces
    mode_t umask;
    mode_t expected;
    bool needs_root = false;  // to read a file its owner may not read
};

// The read bits of what it copies or replaces, at most 0644, and its owner's write bit.
TEST_F(WholeOutput, ANewFileIsNoWiderThanWhatItCopiesOrReplaces) {
    const ModeRow rows[] = {
        {"nothing copied, nothing replaced", {}, std::nullopt, 022, 0644},
        {"a private boot file", {0600}, std::nullopt, 022, 0600},
        {"a boot file its group reads", {0640}, std::nullopt, 0, 0640},
        {"an executable boot file: never more than 0644", {0755}, std::nullopt, 0, 0644},
        {"a read-only boot file: the copy is its owner's to write",
         {0444},
         std::nullopt,
         022,
         0644},
        {"a write-only boot file", {0200}, std::nullopt, 022, 0200, true},
        {"two files copied", {0640, 0604}, std::nullopt, 0, 0600},
        {"a private file replaced", {}, 0600, 0, 0600},
        {"a boot file and a file replaced", {0644}, 0640, 0, 0640},
        {"the umask takes away more", {0644}, std::nullopt, 077, 0600},
    };
    for (const auto& row : rows) {
        if (row.needs_root && ::geteuid() != 0) continue;  // only root reads a 0200 file
        SCOPED_TRACE(row.name);
        fs::remove(root + "/OUT.TXT");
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
        mode_t previous = ::umask(row.umask);
        auto opened = row.replaced ? files->open("C:\\OUT.TXT", OpenAccess::write_only)
                                   : files->create("C:\\OUT.TXT");
        ASSERT_TRUE(opened.ok());
        files->truncate(opened.value);
        EXPECT_TRUE(files->close(opened.value).ok());
        ::umask(previous);
        for (FileHandle handle : reading) files->close(handle);
        EXPECT_EQ(permissions("OUT.TXT"), row.expected);
    }
}

struct GroupRow {
    const char* name;
    std::vector<gid_t> read_files;  // the groups of the files open for reading
    std::optional<gid_t> replaced;  // of the file that the new one replaces
    gid_t directory;                // of the drive's directory, made setgid
    gid_t expected;
    mode_t expected_mode;
};

// The group of a copy is that of what it copies, never the directory's: nobody of a setgid
// directory's group reads a boot file their group could not read.
TEST_F(WholeOutput, ANewFilesGroupIsThatOfWhatItCopies) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving files to other groups needs the superuser";
    const GroupRow rows[] = {
        {"the boot file's group, not the setgid directory's",
         {0},
         std::nullopt,
         other_group,
         0,
         0640},
        {"another group's boot file", {other_group}, std::nullopt, 0, other_group, 0640},
        {"files of two groups copied: no group bits", {0, other_group}, std::nullopt, 0, 0, 0600},
        {"nothing copied: the group of the file replaced", {}, other_group, 0, other_group, 0640},
    };
    ASSERT_EQ(::chmod(root.c_str(), 02755), 0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(::chown(root.c_str(), 0, row.directory), 0);
        fs::remove(root + "/OUT.TXT");
        if (row.replaced) {
            put("OUT.TXT", "old");
            ASSERT_EQ(::chown((root + "/OUT.TXT").c_str(), 0, *row.replaced), 0);
            ::chmod((root + "/OUT.TXT").c_str(), 0640);
        }
        auto files = drives();
        std::vector<FileHandle> reading;
        for (std::size_t i = 0; i < row.read_files.size(); ++i) {
            const std::string name = "IN" + std::to_string(i) + ".TXT";
            put(name, "in");
            ASSERT_EQ(::chown((root + "/" + name).c_str(), 0, row.read_files[i]), 0);
            ::chmod((root + "/" + name).c_str(), 0640);
            auto opened = files->open("C:\\" + name, OpenAccess::read_only);
            ASSERT_TRUE(opened.ok());
            reading.push_back(opened.value);
        }
        auto opened = row.replaced ? files->open("C:\\OUT.TXT", OpenAccess::write_only)
                                   : files->create("C:\\OUT.TXT");
        ASSERT_TRUE(opened.ok());
        files->truncate(opened.value);
        EXPECT_TRUE(files->close(opened.value).ok());
        for (FileHandle handle : reading) files->close(handle);
        struct stat made {};
        ASSERT_EQ(::lstat((root + "/OUT.TXT").c_str(), &made), 0);
        EXPECT_EQ(made.st_gid, row.expected);
        EXPECT_EQ(made.st_mode & 07777, row.expected_mode);
    }
}

// A user who may not give a copy the group of what it copies: the copy has no group bits.
TEST_F(WholeOutput, ACopyThatCannotHaveItsGroupHasNoGroupBits) {
    if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs the superuser";
    ASSERT_EQ(::chown(root.c_str(), other_user, other_group), 0);
    put("IN.TXT", "in");
    ASSERT_EQ(::chown((root + "/IN.TXT").c_str(), other_user, 0), 0);  // group root's
    ::chmod((root + "/IN.TXT").c_str(), 0640);
    auto files = drives();
    EXPECT_TRUE(holds_as_other_user([&] {
        ::umask(0);
        auto in = files->open("C:\\IN.TXT", OpenAccess::read_only);
        auto out = files->create("C:\\OUT.TXT");
        return in.ok() && out.ok() && files->close(out.value).ok();
    }));
    struct stat made {};
    ASSERT_EQ(::lstat((root + "/OUT.TXT").c_str(), &made), 0);
    EXPECT_EQ(made.st_gid, other_group);
    EXPECT_EQ(made.st_mode & 07777, 0600u);
}

// The temporary name that a process of that number would give a new file.
std::string temporary_name_of(pid_t process, const std::string& random) {
    const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string number;
    for (int i = 0; i < 5; ++i, process /= 36) number.insert(number.begin(), digits[process % 36]);
    return "~PW" + number + "." + random;
}

pid_t an_ended_process() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// A leftover is told from a live run's file by the process its name names, which only its
// writer chose: a lock that anyone who may open the file could take plays no part.
TEST_F(WholeOutput, LeftoversOfEndedRunsAreRemovedWhenAFileIsNextMade) {
    const pid_t ended = an_ended_process();
    struct Planted {
        std::string name;
        bool stays;
    };
    const Planted planted[] = {
        {temporary_name_of(ended, "AAA"), false},                    // left by a killed run
        {temporary_name_of(ended, "BBB"), true},                     // the same, but another user's
        {"~pw" + temporary_name_of(ended, "ccc").substr(3), false},  // shown in small letters
        {temporary_name_of(::getpid(), "DDD"), false},  // an earlier process of this number
        {temporary_name_of(1, "EEE"), true},            // of a process that runs
        {"~PX" + temporary_name_of(ended, "FFF").substr(3), true},  // no temporary name
        {temporary_name_of(ended, "GG"), true},                     // nor this
    };
    put("OUT.TXT", "old");
    for (const Planted& file : planted) put(file.name, "planted");
    bool as_root = ::geteuid() == 0;
    if (as_root) {
        ASSERT_EQ(::chown((root + "/" + planted[1].name).c_str(), other_user, 0), 0);
    }
    // A lock on a leftover keeps nothing.
    int locked = ::open((root + "/" + planted[0].name).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(locked, LOCK_SH), 0);
    auto files = drives();
    auto opened = files->open("C:\\OUT.TXT", OpenAccess::write_only);
    ASSERT_TRUE(opened.ok());
    for (const Planted& file : planted) {
        if (&file == &planted[1] && !as_root) continue;
        EXPECT_EQ(fs::exists(root + "/" + file.name), file.stays) << file.name;
    }
    files->write(opened.value, "new");
    EXPECT_TRUE(files->close(opened.value).ok());
    EXPECT_EQ(get("OUT.TXT"), "new");
    ::close(locked);
}

TEST_F(WholeOutput, AnEndWithoutACloseLeavesNoUnfinishedFile) {
    put("OUT.TXT", "old");
    struct End {
        const char* name;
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
        ASSERT_EQ(unfinished().size(), 1u);
        end.end(files);
        EXPECT_TRUE(unfinished().empty());
        EXPECT_EQ(get("OUT.TXT"), "old");
    }
}

// A file-size limit (ulimit -f) is a full disk: the write stops short where the limit is, and
// what was written is what the file holds, as on a disk that filled up.
TEST_F(WholeOutput, TheFileSizeLimitIsAFullDisk) {
    constexpr rlim_t limit_bytes = 1024;
    auto files = drives();
    pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);  // as the programs start: the write fails with EFBIG
        rlimit limit{limit_bytes, limit_bytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        auto created = files->create("C:\\BIG.TXT");
        auto written = files->write(created.value, std::string(2 * limit_bytes, 'x'));
        bool short_write = written.ok() && written.value == limit_bytes;
        ::_exit(short_write && files->close(created.value).ok() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(get("BIG.TXT"), std::string(limit_bytes, 'x'));
}

TEST_F(WholeOutput, ADriveWhoseDirectoryIsRemovedIsNotReadyFromThenOn) {
    const std::string a = base + "/a";
    fs::create_directories(a);
    std::ofstream(a + "/F.TXT") << "disk";
    auto files = drives({{"PW_DRIVE_A", a}});
    ASSERT_EQ(read_all(*files, "A:\\F.TXT").bytes, "disk");
    auto opened = files->create("A:\\NEW.TXT");
    ASSERT_TRUE(opened.ok());
    fs::remove_all(a);
    constexpr FileFailure not_ready = FileFailure::interrupt(CriticalError::drive_not_ready);
    EXPECT_EQ(files->close(opened.value), not_ready);
    EXPECT_EQ(read_all(*files, "A:\\F.TXT").failure, not_ready);
    EXPECT_EQ(files->create("A:\\NEW.TXT").failure, not_ready);
    fs::create_directories(a);  // a directory made again at the path is not the drive's
    std::ofstream(a + "/F.TXT") << "another";
    EXPECT_EQ(read_all(*files, "A:\\F.TXT").failure, not_ready);
    EXPECT_FALSE(files->drive_ready('A'));
}

}  // namespace
}  // namespace host
