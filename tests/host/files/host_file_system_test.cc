// The drives on real directories, every case through both ways of opening names beneath a
// drive's directory: the kernel's (openat2) and the walk of our own.
#include "host/files/host_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "host/attach_file_system.h"
#include "host/settings.h"
#include "tests/host/files/host_drives.h"
#include "tests/support/file_tree.h"

namespace host {
namespace {

using namespace drive_testing;

TEST_F(HostDrives, LookUpWithoutRegardToCase) {
    put("autoexec.bat", "lower");
    put("Games/Pw.Txt", "mixed");
    auto files = drives();
    EXPECT_EQ(read_all(*files, "C:\\AUTOEXEC.BAT").bytes, "lower");
    EXPECT_EQ(read_all(*files, "C:/GAMES/PW.TXT").bytes, "mixed");
    EXPECT_EQ(read_all(*files, "C:\\games\\pw.txt").bytes, "mixed");
}

TEST_F(HostDrives, ExactMatchFirstThenFirstInByteOrder) {
    put("abc", "1");
    put("aBc", "2");
    put("Abc", "3");
    auto files = drives();
    EXPECT_EQ(read_all(*files, "C:\\aBc").bytes, "2");  // exact
    EXPECT_EQ(read_all(*files, "C:\\ABC").bytes, "3");  // "Abc" < "aBc" < "abc"
    put("ABC", "4");
    EXPECT_EQ(read_all(*files, "C:\\ABC").bytes, "4");
}

TEST_F(HostDrives, CreatedFilesGetTheirDosName) {
    auto files = drives();
    EXPECT_TRUE(create(*files, "C:\\PWTEMP.BAT").ok());
    EXPECT_TRUE(fs::exists(root + "/PWTEMP.BAT"));

    put("old.bat", "old contents");  // created again under any case: the same file, emptied
    EXPECT_TRUE(create(*files, "C:\\OLD.BAT").ok());
    EXPECT_FALSE(fs::exists(root + "/OLD.BAT"));
    EXPECT_EQ(get("old.bat"), "");
}

TEST_F(HostDrives, CreatedFilesAreTheirOwnersAloneWhateverTheUmask) {
    mode_t previous = ::umask(0);
    auto files = drives();
    EXPECT_TRUE(create(*files, "C:\\OPEN.BAT").ok());
    ::umask(077);  // the umask still takes away what it takes
    EXPECT_TRUE(create(*files, "C:\\CLOSED.BAT").ok());
    ::umask(previous);
    EXPECT_EQ(fs::status(root + "/OPEN.BAT").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);  // 0644
    EXPECT_EQ(fs::status(root + "/CLOSED.BAT").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);  // 0600
}

TEST_F(HostDrives, Cp437NamesBecomeUtf8) {
    EXPECT_EQ(host_component_name("\x84.TXT"), "\xC3\xA4.TXT");  // 84h: a with diaeresis
    EXPECT_EQ(host_component_name("\xE1\x7F"), "\xC3\x9F\x7F");  // E1h: sharp s; 7Fh stays
    auto files = drives();
    EXPECT_TRUE(create(*files,
                       "C:\\\x8E"
                       "BER.TXT")
                    .ok());  // 8Eh: A with diaeresis
    EXPECT_TRUE(fs::exists(root + "/\xC3\x84"
                                  "BER.TXT"));
}

TEST_F(HostDrives, ContentsUntranslated) {
    const std::string bytes("A\r\nB\n\x1A\0\xFF", 8);
    auto files = drives();
    auto created = files->create("C:\\BYTES.BIN");
    auto written = files->write(created.value, bytes);
    EXPECT_EQ(written.value, bytes.size());
    files->close(created.value);
    EXPECT_EQ(get("BYTES.BIN"), bytes);
    EXPECT_EQ(read_all(*files, "C:\\BYTES.BIN").bytes, bytes);
}

TEST_F(HostDrives, TruncateCutsAtTheCurrentPosition) {
    put("OUT.TXT", "old contents");
    auto files = drives();
    auto opened = files->open("C:\\OUT.TXT", OpenAccess::write_only);
    ASSERT_TRUE(opened.ok());
    EXPECT_TRUE(files->write(opened.value, "new and longer").ok());
    EXPECT_EQ(lseek(opened.value, 3, SEEK_SET), 3);
    EXPECT_TRUE(files->truncate(opened.value).ok());
    EXPECT_TRUE(files->close(opened.value).ok());
    EXPECT_EQ(get("OUT.TXT"), "new");
}

TEST_F(HostDrives, ConditionsOfTheNames) {
    put("file.txt", "x");
    fs::create_directories(root + "/dir");
    char missing_drive[] = "/tmp/pw_missing_XXXXXX";
    std::string missing = ::mkdtemp(missing_drive);
    fs::remove(missing);
    auto files = drives({{"PW_DRIVE_A", missing}});
    struct Row {
        const char* name;
        FileFailure failure;
    };
    const Row rows[] = {
        {"C:\\NOFILE.TXT", no_file},
        {"C:\\NODIR\\FILE.TXT", no_path},
        {"C:\\FILE.TXT\\X", no_path},   // ENOTDIR
        {"C:\\DIR", denied},            // a directory
        {"C:\\", denied},               // the root
        {"C:\\..\\FILE.TXT", no_path},  // never above C:
        {"Q:\\FILE.TXT", no_path},      // no drive Q:
        {"A:\\FILE.TXT", FileFailure::interrupt(CriticalError::drive_not_ready)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read_all(*files, row.name).failure, row.failure);
    }
    EXPECT_EQ(create(*files, "A:\\NEW.TXT"),
              FileFailure::interrupt(CriticalError::drive_not_ready));
}

TEST_F(HostDrives, ADriveWhoseDirectoryComesLaterIsReadyThen) {
    char pattern[] = "/tmp/pw_later_XXXXXX";
    std::string later = ::mkdtemp(pattern);
    fs::remove(later);
    auto files = drives({{"PW_DRIVE_A", later}});
    EXPECT_EQ(read_all(*files, "A:\\F.TXT").failure,
              FileFailure::interrupt(CriticalError::drive_not_ready));
    fs::create_directories(later);  // a disk put into the drive
    std::ofstream(later + "/F.TXT") << "disk";
    EXPECT_EQ(read_all(*files, "A:\\F.TXT").bytes, "disk");
    fs::remove_all(later);
}

TEST_F(HostDrives, NameEndsAtItsFirstNul) {
    // As DOS reads a name. The host cuts a path at a NUL as well: were the name checked
    // whole, ".." and a NUL would pass as a name and reach the directory above C:'s.
    using namespace std::string_literals;
    put("file.txt", "x");
    put_outside("X", "outside");
    auto files = drives();
    EXPECT_EQ(read_all(*files, "C:\\..\0\\X"s).failure, no_path);
    EXPECT_EQ(read_all(*files, "C:\\FILE.TXT\0JUNK"s).bytes, "x");
}

// --- Links: a link works as what it points to while it stays on the drive -------------

struct LinkRow {
    const char* name;
    // When opening fails, `read_all` gives empty bytes, so a refused row expects its failure
    // together with "".
    Read read;                   // opening for reading
    FileFailure open_for_write;  // opening for writing (an existing file)
    FileFailure create;          // 3Ch
};

TEST_F(HostDrives, LinksStayOnTheDrive) {
    put("AUTOEXEC.BAT", "boot");
    put("SUB/INNER.TXT", "inner");
    put_outside("VICTIM.TXT", "victim");
    put_outside("DOSDIR/AUTOEXEC.BAT", "outside boot");
    const std::string victim = base + "/outside/VICTIM.TXT";
    link("AUTOEXEC.BAT", "IN.TXT");
    link("../AUTOEXEC.BAT", "SUB/UP.TXT");
    link("SUB/GOOD2", "GOOD1");
    link("INNER.TXT", "SUB/GOOD2");  // relative to SUB
    link("../outside/VICTIM.TXT", "OUT.TXT");
    link(victim, "ABS.TXT");
    link(root + "/AUTOEXEC.BAT", "ABSIN.TXT");  // absolute, though to the drive: outside
    link("CHAIN2", "CHAIN1");
    link("SUB/../../outside/VICTIM.TXT", "CHAIN2");
    link("NOWHERE.TXT", "DANGLE.TXT");
    link("../outside/NEW.TXT", "DANGOUT.TXT");
    link("LOOP2", "LOOP1");
    link("LOOP1", "LOOP2");
    link("../outside/DOSDIR", "DOS");
    link("SUB", "DOSIN");
    link("SUB/../../outside", "DEEP");
    link("/dev/null", "DEVLINK");
    link("LOOPD2", "LOOPD1");  // directories that are links to each other
    link("LOOPD1", "LOOPD2");
    link("NOSUCHDIR", "GONE");  // a directory link to nothing, on the drive
    link("SUB/", "TODIR");      // a file name whose link names a directory
    FileTree outside_before = outside_tree();

    auto files = drives();
    const LinkRow rows[] = {
        {"C:\\IN.TXT", {{}, "boot"}, {}, {}},
        {"C:\\SUB\\UP.TXT", {{}, "boot"}, {}, {}},
        {"C:\\GOOD1", {{}, "inner"}, {}, {}},
        {"C:\\DOSIN\\INNER.TXT", {{}, "inner"}, {}, {}},
        {"C:\\OUT.TXT", {no_file, ""}, denied, denied},
        {"C:\\ABS.TXT", {no_file, ""}, denied, denied},
        {"C:\\ABSIN.TXT", {no_file, ""}, denied, denied},
        {"C:\\CHAIN1", {no_file, ""}, denied, denied},
        {"C:\\LOOP1", {no_file, ""}, denied, denied},
        {"C:\\DANGOUT.TXT", {no_file, ""}, denied, denied},
        {"C:\\DEVLINK", {no_file, ""}, denied, denied},
        {"C:\\DOS\\AUTOEXEC.BAT", {no_path, ""}, denied, denied},
        {"C:\\DEEP\\VICTIM.TXT", {no_path, ""}, denied, denied},
        {"C:\\DOS\\NEW.TXT", {no_path, ""}, denied, denied},
        {"C:\\LOOPD1\\X.TXT", {no_path, ""}, denied, denied},
        {"C:\\GONE\\NEW.TXT", {no_path, ""}, no_path, no_path},
        {"C:\\TODIR", {denied, ""}, denied, denied},
        // A link to nothing on the drive: a file that does not exist; a new one replaces it.
        {"C:\\DANGLE.TXT", {no_file, ""}, no_file, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read_all(*files, row.name), row.read);
        EXPECT_EQ(open_for_writing(*files, row.name), row.open_for_write);
    }
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        put("AUTOEXEC.BAT", "boot");
        put("SUB/INNER.TXT", "inner");
        EXPECT_EQ(create(*files, row.name), row.create);
    }
    EXPECT_FALSE(fs::exists(root + "/NOWHERE.TXT"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root + "/DANGLE.TXT")));
    EXPECT_EQ(outside_tree(), outside_before);
}

// Another user's link to a file of theirs, the file swapped again and again with one of the
// user's (renameat2 RENAME_EXCHANGE) while the drive opens the link: the user's file is never
// what the link gives.
TEST_F(HostDrives, AFileSwappedUnderAnothersLinkIsNeverReachedThroughIt) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs the superuser";
    put("THEIRS.TXT", "theirs");
    put("SPARE.TXT", "mine");
    ASSERT_EQ(::chown((root + "/THEIRS.TXT").c_str(), other_user, other_user), 0);
    link("THEIRS.TXT", "LINK.TXT");
    ASSERT_EQ(::lchown((root + "/LINK.TXT").c_str(), other_user, other_user), 0);
    auto files = drives();
    std::atomic<bool> stop{false};
    std::thread swaps([&] {
        int directory = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        while (!stop) ::renameat2(directory, "THEIRS.TXT", directory, "SPARE.TXT", RENAME_EXCHANGE);
        ::close(directory);
    });
    int mine = 0, refused = 0;
    for (int attempt = 0; attempt < 5000; ++attempt) {
        Read read = read_all(*files, "C:\\LINK.TXT");
        mine += read.bytes == "mine" ? 1 : 0;
        refused += read.failure == denied ? 1 : 0;
    }
    stop = true;
    swaps.join();
    EXPECT_EQ(mine, 0);
    EXPECT_GT(refused, 0);
}

TEST_F(HostDrives, TwoNamesOfOneFileHaveOneIdentity) {
    put("AUTOEXEC.BAT", "boot");
    put("OTHER.BAT", "boot");
    link("AUTOEXEC.BAT", "IN.TXT");
    auto files = drives();
    auto identity = [&](const char* name) {
        auto opened = files->open(name, OpenAccess::read_only);
        EXPECT_TRUE(opened.ok()) << name;
        auto info = files->device_info(opened.value);
        files->close(opened.value);
        EXPECT_FALSE(info.value.character_device);
        return info.value.file;
    };
    EXPECT_EQ(identity("C:\\IN.TXT"), identity("C:\\AUTOEXEC.BAT"));
    EXPECT_NE(identity("C:\\OTHER.BAT"), identity("C:\\AUTOEXEC.BAT"));
}

TEST_F(HostDrives, TheDrivesOwnDirectoryIsFollowedOnceAtStart) {
    put("AUTOEXEC.BAT", "first");
    fs::create_directories(base + "/second");
    std::ofstream(base + "/second/AUTOEXEC.BAT") << "second";
    const std::string mount = base + "/mount";
    fs::create_symlink(root, mount);  // PW_DRIVE_D=/mnt/dos where /mnt/dos is a link
    auto files = drives({{"PW_DRIVE_D", mount}});
    EXPECT_EQ(read_all(*files, "D:\\AUTOEXEC.BAT").bytes, "first");
    fs::remove(mount);
    fs::create_symlink(base + "/second", mount);
    EXPECT_EQ(read_all(*files, "D:\\AUTOEXEC.BAT").bytes, "first");
}

// --- Special files: only regular files and directories are a drive's ----------------------

TEST_F(HostDrives, FifosSocketsAndDevicesAreRefusedWithoutWaiting) {
    ASSERT_EQ(::mkfifo((root + "/FIFO").c_str(), 0644), 0);
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s/SOCKET", root.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    bool has_device =
        ::geteuid() == 0 && ::mknod((root + "/DEVICE").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    link("FIFO", "FIFOLINK");
    auto files = drives();
    for (const char* name : {"C:\\FIFO", "C:\\SOCKET", "C:\\DEVICE", "C:\\FIFOLINK"}) {
        if (std::string(name) == "C:\\DEVICE" && !has_device) continue;  // mknod needs root
        SCOPED_TRACE(name);
        EXPECT_EQ(read_all(*files, name).failure, denied);
        EXPECT_EQ(open_for_writing(*files, name), denied);
        EXPECT_EQ(create(*files, name), denied);
    }
    ::close(listener);
}

// --- Output: the file written is the program's own -----------------------------------------

TEST_F(HostDrives, AFileWithoutItsOwnersWriteBitIsReadOnlyForEveryone) {
    // The DOS read-only attribute as a FAT mount shows it: the superuser, who may write to any
    // file, is refused as well.
    put("LOCKED.BAT", "x");
    fs::permissions(root + "/LOCKED.BAT",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto files = drives();
    EXPECT_EQ(open_for_writing(*files, "C:\\LOCKED.BAT"), denied);
    EXPECT_EQ(create(*files, "C:\\LOCKED.BAT"), denied);
    EXPECT_EQ(get("LOCKED.BAT"), "x");
    if (::geteuid() == 0) {  // and as an ordinary user, whom the host refuses itself
        fs::permissions(base, fs::perms::others_exec, fs::perm_options::add);
        fs::permissions(root, fs::perms::others_exec | fs::perms::others_read,
                        fs::perm_options::add);
        EXPECT_TRUE(holds_as_other_user(
            [&] { return open_for_writing(*files, "C:\\LOCKED.BAT") == denied; }));
    }
}

// A directory that may be listed but not searched (read permission without execute): the host
// cannot say what its names are, which is access denied, never a file that does not exist.
TEST_F(HostDrives, ANameInADirectoryThatCannotBeSearchedIsAccessDenied) {
    put("LOCKED/FILE.TXT", "x");
    fs::permissions(root + "/LOCKED",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    auto files = drives();
    auto refused = [&] {
        return read_all(*files, "C:\\LOCKED\\FILE.TXT").failure == denied &&
               read_all(*files, "C:\\LOCKED\\OTHER.TXT").failure == denied &&
               create(*files, "C:\\LOCKED\\NEW.TXT") == denied;
    };
    if (::geteuid() == 0) {  // the superuser searches every directory: ask as another user
        fs::permissions(base, fs::perms::others_exec, fs::perm_options::add);
        fs::permissions(root, fs::perms::others_exec | fs::perms::others_read,
                        fs::perm_options::add);
        EXPECT_TRUE(holds_as_other_user(refused));
    } else {
        EXPECT_TRUE(refused());
    }
    fs::permissions(root + "/LOCKED", fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(root + "/LOCKED/NEW.TXT"));
}

struct OwnRow {
    const char* name;
    // Called after the file has been written by the user running the test, to change owners, modes
    // or links of the file and its directory.
    std::function<void(const std::string& file, const std::string& directory)> arrange;
    FileFailure outcome;
    bool needs_root;
};

TEST_F(HostDrives, OutputGoesOnlyToAFileOfTheProgramsOwn) {
    auto chown = [](const std::string& path, uid_t user) {
        ASSERT_EQ(::chown(path.c_str(), user, user), 0);
    };
    auto sticky_shared = [](const std::string& directory) {
        fs::permissions(directory, fs::perms::all | fs::perms::sticky_bit);  // 1777, as /tmp
    };
    const OwnRow rows[] = {
        {"an ordinary file", [](auto&, auto&) {}, {}, false},
        {"a second hard link",
         [](const std::string& file, const std::string& directory) {
             fs::create_hard_link(file, directory + "/SECOND.BAT");
         },
         denied, false},
        {"the user's own in a shared sticky directory",
         [&](auto&, const std::string& directory) { sticky_shared(directory); },
         {},
         false},
        {"another's in a shared sticky directory",
         [&](const std::string& file, const std::string& directory) {
             sticky_shared(directory);
             chown(file, other_user);
         },
         denied, true},
        {"the directory owner's in a shared sticky directory",
         [&](const std::string& file, const std::string& directory) {
             sticky_shared(directory);
             chown(file, other_user);
             chown(directory, other_user);
         },
         {},
         true},
        {"another's in a sticky directory only its owner writes to",
         [&](const std::string& file, const std::string& directory) {
             fs::permissions(directory, fs::perms::owner_all | fs::perms::sticky_bit);
             chown(file, other_user);
         },
         {},
         true},
        {"another's in an ordinary directory",
         [&](const std::string& file, auto&) { chown(file, other_user); },
         {},
         true},
    };
    for (const auto& row : rows) {
        if (row.needs_root && ::geteuid() != 0) continue;  // chown needs the superuser
        SCOPED_TRACE(row.name);
        const std::string directory = root + "/SHARED";
        fs::remove_all(directory);
        fs::create_directories(directory);
        const std::string file = directory + "/PWTEMP.BAT";
        std::ofstream(file) << "planted";
        row.arrange(file, directory);
        auto files = drives();
        EXPECT_EQ(open_for_writing(*files, "C:\\SHARED\\PWTEMP.BAT"), row.outcome);
        EXPECT_EQ(create(*files, "C:\\SHARED\\PWTEMP.BAT"), row.outcome);
        EXPECT_EQ(get("SHARED/PWTEMP.BAT"), row.outcome.ok() ? "" : "planted");
    }
}

// Entries exchanged under their names again and again while names are opened through them (a
// file for the boot file, a directory on the way): the look-up that finds an entry changed
// between its look and its open looks again, and every open reaches one of the two.
TEST_F(HostDrives, AnEntryExchangedWhileItIsOpenedIsLookedUpAgain) {
    put("AUTOEXEC.BAT", "one");
    put("SPARE.BAT", "two");
    put("SUB/FILE.TXT", "sub");
    put("OTHER/FILE.TXT", "other");
    auto files = drives();
    int drive = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::atomic<bool> stop{false};
    // An exchange every few tens of microseconds: often enough to come between a look and an
    // open, seldom enough that the look-ups again win (an unoptimised build on tmpfs loses to
    // exchanges made back to back).
    std::thread exchanges([&] {
        while (!stop) {
            ::renameat2(drive, "AUTOEXEC.BAT", drive, "SPARE.BAT", RENAME_EXCHANGE);
            ::renameat2(drive, "SUB", drive, "OTHER", RENAME_EXCHANGE);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    });
    int failed = 0;
    for (int attempt = 0; attempt < 5000; ++attempt) {
        Read boot = read_all(*files, "C:\\AUTOEXEC.BAT");
        Read deeper = read_all(*files, "C:\\SUB\\FILE.TXT");
        failed += !boot.failure.ok() || (boot.bytes != "one" && boot.bytes != "two");
        failed += !deeper.failure.ok() || (deeper.bytes != "sub" && deeper.bytes != "other");
    }
    stop = true;
    exchanges.join();
    ::close(drive);
    EXPECT_EQ(failed, 0);
}

TEST(ErrnoConditions, OneRowEach) {
    struct Row {
        int error_number;
        // Whether the error arose at the last part of the name. It decides the two ENOENT rows:
        // file not found for the last part, path not found for one before it. ENOTDIR is a path
        // error even at the last part.
        bool last_component;
        FileFailure failure;
    };
    // Most errors become DOS error codes that the call returns, but EROFS and EIO become critical
    // errors, as a write-protected or failing disk gives. EBUSY stands for an error number with no
    // closer DOS meaning and gives `other`.
    const Row rows[] = {
        {ENOENT, true, FileFailure::dos(DosError::file_not_found)},
        {ENOENT, false, FileFailure::dos(DosError::path_not_found)},
        {ENOTDIR, true, FileFailure::dos(DosError::path_not_found)},
        {EACCES, true, FileFailure::dos(DosError::access_denied)},
        {EPERM, true, FileFailure::dos(DosError::access_denied)},
        {EISDIR, true, FileFailure::dos(DosError::access_denied)},
        {EROFS, true, FileFailure::interrupt(CriticalError::write_protected)},
        {ENOSPC, true, FileFailure::dos(DosError::no_directory_entry)},
        {EDQUOT, true, FileFailure::dos(DosError::no_directory_entry)},
        {EFBIG, true, FileFailure::dos(DosError::disk_full)},
        {EMFILE, true, FileFailure::dos(DosError::too_many_open_files)},
        {ENFILE, true, FileFailure::dos(DosError::too_many_open_files)},
        {EIO, true, FileFailure::interrupt(CriticalError::general_failure)},
        {EBUSY, true, FileFailure::dos(DosError::other)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.error_number);
        EXPECT_EQ(failure_from_errno(row.error_number, row.last_component), row.failure);
    }
}

}  // namespace
}  // namespace host
