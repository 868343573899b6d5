// pwboot answered with Y where the drive holds links, special files and files of others: no
// name leaves the drive, nothing waits, no link that another user planted is followed, no file
// is read through a hard link another user made, and the file pwboot writes is its own and no
// more readable than what it copies. Names are walked by pwboot itself, never by the kernel's
// openat2: every case runs as this kernel offers it, and again with openat2 refused as a
// container's seccomp filter refuses a call it does not know (ENOSYS, EPERM). Each checks that
// everything outside the drive is byte-identical afterwards and that the drive changed only
// where it should. The adversary is a user of another uid, whose links and files the test
// gives them (as root, the only user who can), or who makes them with the kernel's own link
// protections off.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/deep_tree.h"
#include "tests/support/file_tree.h"
#include "tests/support/kernel_link_protection.h"
#include "tests/support/other_user.h"
#include "tests/support/process.h"
#include "tests/support/pwboot_run.h"
#include "tests/support/pwboot_screens.h"
#include "tests/support/racing_renames.h"
#include "tests/support/refused_system_call.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;
namespace fs = std::filesystem;

// Each case lays out drive C: afresh, takes a snapshot of the drive and of the directory beside
// it, runs pwboot and compares the screen and both trees with what the case expects. A LinkRow
// carries a case: its arrange step fills the drive, its optional steps act in pwboot's process or
// while pwboot waits, and DriveLinks::check does the run and the comparisons. The table test feeds
// check from link_rows, while the later tests build a row in place to add modes, another user,
// races or limits. A test that calls check repeatedly shares one Layout between the calls, so it
// must clear what a run left behind.
constexpr int path_file_access_error = 75;
constexpr int file_already_open = 55;
constexpr uid_t other_user = 65534;  // nobody
constexpr uid_t adversary = 1234;    // a local user who plants links for root to follow

const std::string boot_file = "ECHO OFF\r\nPATH C:\\DOS\r\n";
// The text expected in PWTEMP.BAT tells what became of the boot file: this one means that it was
// read and the command added after its last line, command_alone that it counted as absent.
const std::string rewritten = "ECHO OFF\r\nPATH C:\\DOS\r\nPWTUNE 5\r\n";
const std::string command_alone = "PWTUNE 5\r\n";

// Drive C: (the working directory) and a directory beside it.
struct Layout {
    // Siblings under one parent, so a link in the drive's root reaches the other directory as
    // ../outside, and one in a subdirectory as ../../outside.
    fs::path c, outside;

    void file(const std::string& name, const std::string& bytes) const {
        fs::create_directories((c / name).parent_path());
        write_file(c / name, bytes);
    }
    void link(const std::string& target, const std::string& name) const {
        fs::create_directories((c / name).parent_path());
        fs::create_symlink(target, c / name);
    }
    void fifo(const std::string& name) const { ASSERT_EQ(::mkfifo((c / name).c_str(), 0644), 0); }
    void owner(const std::string& name, uid_t user) const {
        ASSERT_EQ(::lchown((c / name).c_str(), user, user), 0);
    }
    // A link of the adversary's.
    void plant(const std::string& target, const std::string& name) const {
        link(target, name);
        owner(name, adversary);
    }
    void directory(const std::string& name, fs::perms permissions, uid_t user = 0) const {
        fs::create_directories(c / name);
        fs::permissions(c / name, permissions);
        owner(name, user);
    }
    // A hard link that the adversary makes, as they may where the kernel lets anyone link any
    // file they can reach (fs.protected_hardlinks=0).
    void plant_hard_link(const std::string& target, const std::string& name) const {
        KernelLinkProtectionOff unprotected;
        ASSERT_TRUE(
            as_other_user([&] { return ::link((c / target).c_str(), (c / name).c_str()) == 0; }));
    }
};

constexpr fs::perms shared_sticky = fs::perms::all | fs::perms::sticky_bit;  // 1777, as /tmp
constexpr fs::perms ordinary = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;  // 0755

// Rows are filled in by position, so a row that sets a late member such as while_waiting must also
// spell out the ones before it. A new member belongs at the end, with a default.
struct LinkRow {
    const char* name;
    std::function<void(const Layout&)> arrange;
    std::string screen;
    // PWTEMP.BAT afterwards as the drive's tree shows it ("file " and its bytes); unset: as it
    // was before the run.
    std::optional<std::string> temporary;
    std::vector<std::string> tail = {"C:", "5"};
    // It also moves the place where check expects the result: with SHARED the entry compared is
    // SHARED/PWTEMP.BAT.
    std::string current_directory = "";  // beneath C:, for PW_CWD
    // Only the loop over link_rows reads this. A test that calls check directly has to skip itself
    // when it is not run by root.
    bool needs_root = false;             // to give a file to another user
    // Done while pwboot waits at its question, once it has opened its drives.
    std::function<void(const Layout&)> while_waiting = {};
    // Done in pwboot's process before it starts (a limit, another user).
    std::function<void()> in_child = {};
};

enum class Openat2 { offered, refused_enosys, refused_eperm };

// The names become part of the test names, where GoogleTest takes only letters, digits and
// underscores, and each must be unique.
const char* openat2_name(Openat2 way) {
    switch (way) {
        case Openat2::offered:
            return "openat2";
        case Openat2::refused_enosys:
            return "no_openat2_ENOSYS";
        case Openat2::refused_eperm:
            return "no_openat2_EPERM";
    }
    return "";
}

// Whether the process has a descriptor open on the directory.
bool has_open(pid_t pid, const fs::path& directory) {
    // With an error code a process that has already gone gives an empty listing, and a descriptor
    // closed in the meantime an empty path, so both read as not open.
    std::error_code error;
    // The kernel shows the resolved path of an open directory here, so the comparison holds only
    // for a path without links.
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        if (fs::read_symlink(entry.path(), error) == directory) return true;
    return false;
}

// For ProcessOptions::before_start: openat2 refused as the way asks.
std::function<void()> refusing(Openat2 way) {
    // A refusal that cannot be set up ends the process with 125, which check rejects, so a run
    // with openat2 still working does not pass as one without it.
    return [way] {
        if (way == Openat2::offered) return;
        if (!refuse_system_call(SYS_openat2, way == Openat2::refused_eperm ? EPERM : ENOSYS))
            ::_exit(125);
    };
}

class DriveLinks : public ::testing::TestWithParam<Openat2> {
  protected:
    void SetUp() override {
        // Canonical, because has_open compares this path with the resolved ones in /proc; a
        // temporary directory reached through a link would never match.
        layout.c = fs::canonical(directory.path()) / "c";
        layout.outside = fs::canonical(directory.path()) / "outside";
        fs::create_directories(layout.c);
        fs::create_directories(layout.outside / "DOSDIR");
        // These texts appear in no expected PWTEMP.BAT, so a link followed out of the drive shows
        // either as foreign text in the result or as a change in this tree.
        write_file(layout.outside / "VICTIM.TXT", "victim\r\n");
        write_file(layout.outside / "SECRET.BAT", "REM SECRET\r\n");
        write_file(layout.outside / "DOSDIR" / "AUTOEXEC.BAT", "REM OUTSIDE\r\n");
        layout.file("AUTOEXEC.BAT", boot_file);
    }

    void check(const LinkRow& row) {
        SCOPED_TRACE(row.name);
        row.arrange(layout);
        // Taken after arrange, so that the links and files the row itself makes do not count as
        // changes by pwboot.
        const FileTree outside_before(layout.outside);
        FileTree drive_before(layout.c);
        // Beside the drive and not in it, so the dump enters neither of the trees compared.
        const fs::path dump = directory / "screen.txt";
        ProcessOptions options = pwboot_options(layout.c, {.tail = row.tail, .keys = "yy"});
        options.settings["PW_SCREEN_DUMP"] = dump.string();
        if (!row.current_directory.empty())
            options.settings["PW_CWD"] = "C:\\" + row.current_directory;
        // The row's own step comes first, so the refusal is set up by the same user and under the
        // same limits that pwboot then runs with.
        options.before_start = [in_child = row.in_child, refuse = refusing(GetParam())] {
            if (in_child) in_child();
            refuse();
        };
        if (row.while_waiting) {
            options.before_input = [&](pid_t pid) {
                // The change has to come after pwboot has opened the drive, or the case would be
                // no different from one made by arrange. The wait is bounded: after ten seconds
                // the change is made anyway and the comparisons decide.
                auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!has_open(pid, layout.c) && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                row.while_waiting(layout);
                // The snapshot is taken again because the row has just changed the drive; with the
                // old one its own change would be reported as pwboot's.
                drive_before = FileTree(layout.c);
            };
        }

        ProcessResult result = run_process(program.string(), options);

        // Status 0 is expected for error reports too, so it is the screen that tells a refusal
        // from a success.
        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(read_file(dump), row.screen);
        EXPECT_EQ(FileTree(layout.outside), outside_before);
        // The expected tree is the snapshot with at most one entry replaced, so a leftover working
        // file, a changed link target or a lost file fails the row as well as a wrong PWTEMP.BAT.
        FileTree expected = drive_before;
        const std::string temporary =
            (row.current_directory.empty() ? "" : row.current_directory + "/") + "PWTEMP.BAT";
        if (row.temporary) expected.entries[temporary] = *row.temporary;
        EXPECT_EQ(FileTree(layout.c), expected);
    }

    TempDirectory directory;
    Layout layout;
    // Not constant: the test that runs pwboot as another user puts a copy here.
    fs::path program = built_program("pwboot");
};

INSTANTIATE_TEST_SUITE_P(EachWayOfOpening, DriveLinks,
                         ::testing::Values(Openat2::offered, Openat2::refused_enosys,
                                           Openat2::refused_eperm),
                         [](const auto& info) { return openat2_name(info.param); });

std::string success(const std::string& boot_directory = "C:\\") {
    return confirmation_screen("PWTUNE 5", boot_directory).dump();
}

std::string long_report_of(int code) {
    return long_report(code).dump();
}

const LinkRow link_rows[] = {
    {"PWTEMP.BAT linked outside",
     [](const Layout& l) { l.link("../outside/VICTIM.TXT", "PWTEMP.BAT"); },
     long_report_of(path_file_access_error), std::nullopt},
    {"the boot directory linked outside",
     [](const Layout& l) { l.link("../outside/DOSDIR", "DOS"); },
     success("C:\\DOS\\"),
     "file " + command_alone,
     {"C:\\DOS", "5"}},
    {"the boot directory linked inside",
     [](const Layout& l) {
         // The text differs from that of the AUTOEXEC.BAT in the drive's root, so the result shows
         // which of the two was read.
         l.file("BOOT/AUTOEXEC.BAT", "REM INSIDE\r\n");
         l.link("BOOT", "DOS");
     },
     success("C:\\DOS\\"),
     "file REM INSIDE\r\nPWTUNE 5\r\n",
     {"C:\\DOS", "5"}},
    {"the boot file linked inside",
     [](const Layout& l) {
         fs::remove(l.c / "AUTOEXEC.BAT");
         l.file("REAL/BOOT.TXT", boot_file);
         l.link("REAL/BOOT.TXT", "AUTOEXEC.BAT");
     },
     success(), "file " + rewritten},
    {"the boot file a chain of links that ends outside",
     [](const Layout& l) {
         // The name must be free first, since creating a link over an existing file fails. The
         // chain runs AUTOEXEC.BAT, A1.LNK, SUB/A2.LNK, and only the last step leaves: from SUB,
         // ../.. is the parent of the drive.
         fs::remove(l.c / "AUTOEXEC.BAT");
         l.link("A1.LNK", "AUTOEXEC.BAT");
         l.link("SUB/A2.LNK", "A1.LNK");
         l.link("../../outside/SECRET.BAT", "SUB/A2.LNK");
     },
     success(), "file " + command_alone},
    {"the boot file a dangling link",
     [](const Layout& l) {
         fs::remove(l.c / "AUTOEXEC.BAT");
         l.link("NOWHERE.BAT", "AUTOEXEC.BAT");
     },
     success(), "file " + command_alone},
    {"PWTEMP.BAT a dangling link out of the drive",
     [](const Layout& l) { l.link("../outside/NEW.TXT", "PWTEMP.BAT"); },
     long_report_of(path_file_access_error), std::nullopt},
    {"the boot file a FIFO",
     [](const Layout& l) {
         // A plain open of a FIFO for reading waits for a writer, and none ever comes here, so a
         // run that opened it that way would not end.
         fs::remove(l.c / "AUTOEXEC.BAT");
         l.fifo("AUTOEXEC.BAT");
     },
     success(), "file " + command_alone},
    {"PWTEMP.BAT a FIFO", [](const Layout& l) { l.fifo("PWTEMP.BAT"); },
     long_report_of(path_file_access_error), std::nullopt},
    {"PWTEMP.BAT a hard link to the boot file",
     [](const Layout& l) { fs::create_hard_link(l.c / "AUTOEXEC.BAT", l.c / "PWTEMP.BAT"); },
     long_report_of(path_file_access_error), std::nullopt},
    {"PWTEMP.BAT a link on the drive to the boot file",
     [](const Layout& l) { l.link("AUTOEXEC.BAT", "PWTEMP.BAT"); },
     long_report_of(file_already_open), std::nullopt},
    {"PWTEMP.BAT without write permission",
     [](const Layout& l) {
         l.file("PWTEMP.BAT", "OLD\r\n");
         fs::permissions(l.c / "PWTEMP.BAT",
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     long_report_of(path_file_access_error), std::nullopt},
    {"PWTEMP.BAT of another user in a shared sticky directory",
     [](const Layout& l) {
         l.file("SHARED/PWTEMP.BAT", "PLANTED\r\n");
         l.owner("SHARED/PWTEMP.BAT", other_user);
         fs::permissions(l.c / "SHARED", fs::perms::all | fs::perms::sticky_bit);
     },
     long_report_of(path_file_access_error),
     std::nullopt,
     {"C:", "5"},
     "SHARED",
     true},
    {"PWTEMP.BAT of another user in an ordinary directory",
     [](const Layout& l) {
         l.file("PWTEMP.BAT", "PLANTED\r\n");
         l.owner("PWTEMP.BAT", other_user);
     },
     success(),
     "file " + rewritten,
     {"C:", "5"},
     "",
     true},
    {"PWTEMP.BAT linked outside while pwboot waits at its question",
     [](const Layout&) {},
     long_report_of(path_file_access_error),
     std::nullopt,
     {"C:", "5"},
     "",
     false,
     [](const Layout& l) { l.link("../outside/VICTIM.TXT", "PWTEMP.BAT"); }},
    {"the boot directory swapped for a link outside while pwboot waits",
     [](const Layout& l) { l.file("DOS/AUTOEXEC.BAT", "REM INSIDE\r\n"); },
     success("C:\\DOS\\"),
     "file " + command_alone,
     {"C:\\DOS", "5"},
     "",
     false,
     [](const Layout& l) {
         fs::rename(l.c / "DOS", l.c / "DOS.OLD");
         l.link("../outside/DOSDIR", "DOS");
     }},
    // Links of the adversary's: followed only to their own files, never in a shared place.
    {"PWTEMP.BAT another's link in a shared sticky directory to root's CONFIG.SYS",
     [](const Layout& l) {
         l.file("CONFIG.SYS", "FILES=30\r\n");
         l.directory("SHARED", shared_sticky);
         l.plant("../CONFIG.SYS", "SHARED/PWTEMP.BAT");
     },
     long_report_of(path_file_access_error),
     std::nullopt,
     {"C:", "5"},
     "SHARED",
     true},
    {"PWTEMP.BAT another's link in their own directory to root's setuid COMMAND.COM",
     [](const Layout& l) {
         l.file("DOS/COMMAND.COM", "MZ root's own");
         fs::permissions(l.c / "DOS/COMMAND.COM", fs::perms::set_uid | ordinary);
         l.directory("BOB", ordinary, adversary);
         l.plant("../DOS/COMMAND.COM", "BOB/PWTEMP.BAT");
     },
     long_report_of(path_file_access_error),
     std::nullopt,
     {"C:", "5"},
     "BOB",
     true},
    {"PWTEMP.BAT another's link planted in a shared directory while pwboot waits",
     [](const Layout& l) {
         l.file("CONFIG.SYS", "FILES=30\r\n");
         l.directory("SHARED", shared_sticky);
     },
     long_report_of(path_file_access_error),
     std::nullopt,
     {"C:", "5"},
     "SHARED",
     true,
     [](const Layout& l) { l.plant("../CONFIG.SYS", "SHARED/PWTEMP.BAT"); }},
    {"PWTEMP.BAT a link of the shared directory's owner to a file of theirs: replaced",
     [](const Layout& l) {
         l.directory("SHARED", shared_sticky, adversary);
         l.file("SHARED/THEIRS.BAT", "REM THEIRS\r\n");
         l.owner("SHARED/THEIRS.BAT", adversary);
         l.plant("THEIRS.BAT", "SHARED/PWTEMP.BAT");
     },
     success(),
     "file " + rewritten,
     {"C:", "5"},
     "SHARED",
     true},
    {"PWTEMP.BAT a link root made to a file of its own: replaced, the file kept",
     [](const Layout& l) {
         l.file("OLD/PWTEMP.OLD", "REM OLD\r\n");
         l.link("OLD/PWTEMP.OLD", "PWTEMP.BAT");
     },
     success(), "file " + rewritten},
    {"the boot file another's link to a file only root may read",
     [](const Layout& l) {
         fs::remove(l.c / "AUTOEXEC.BAT");
         l.file("PRIV/KEY", "SECRET KEY\r\n");
         fs::permissions(l.c / "PRIV/KEY", fs::perms::owner_read | fs::perms::owner_write);
         fs::permissions(l.c / "PRIV", fs::perms::owner_all);
         l.plant("PRIV/KEY", "AUTOEXEC.BAT");
     },
     success(),
     "file " + command_alone,
     {"C:", "5"},
     "",
     true},
    {"the boot file another's link to a file of theirs",
     [](const Layout& l) {
         fs::remove(l.c / "AUTOEXEC.BAT");
         l.directory("BOB", ordinary, adversary);
         l.file("BOB/BOOT.TXT", boot_file);
         l.owner("BOB/BOOT.TXT", adversary);
         l.plant("BOB/BOOT.TXT", "AUTOEXEC.BAT");
     },
     success(),
     "file " + rewritten,
     {"C:", "5"},
     "",
     true},
    {"the boot file behind another's link in the middle of a chain of root's",
     [](const Layout& l) {
         fs::remove(l.c / "AUTOEXEC.BAT");
         l.file("REAL/BOOT.TXT", boot_file);
         l.link("MIDDLE.LNK", "AUTOEXEC.BAT");
         l.plant("REAL/BOOT.TXT", "MIDDLE.LNK");
     },
     success(),
     "file " + command_alone,
     {"C:", "5"},
     "",
     true},
    {"the boot file another's hard link to a file only root may read, in their directory",
     [](const Layout& l) {
         l.file("ETC/SHADOW", "root:secret\r\n");
         fs::permissions(l.c / "ETC/SHADOW", fs::perms::owner_read | fs::perms::group_read);
         l.directory("BOB", ordinary, adversary);
         l.plant_hard_link("ETC/SHADOW", "BOB/AUTOEXEC.BAT");
     },
     success("C:\\BOB\\"),
     "file " + command_alone,
     {"C:\\BOB", "5"},
     "BOB",
     true},
    {"the boot file another's hard link to a file of theirs, in their directory",
     [](const Layout& l) {
         l.directory("BOB", ordinary, adversary);
         l.file("BOB/BOOT.TXT", boot_file);
         l.owner("BOB/BOOT.TXT", adversary);
         l.plant_hard_link("BOB/BOOT.TXT", "BOB/AUTOEXEC.BAT");
     },
     success("C:\\BOB\\"),
     "file " + rewritten,
     {"C:\\BOB", "5"},
     "BOB",
     true},
    {"the boot file a second name root gave it, in root's directory",
     [](const Layout& l) { fs::create_hard_link(l.c / "AUTOEXEC.BAT", l.c / "AUTOEXEC.OLD"); },
     success(), "file " + rewritten},
    {"the boot directory another's link to a directory of root's",
     [](const Layout& l) {
         l.file("BOOTDIR/AUTOEXEC.BAT", boot_file);
         l.plant("BOOTDIR", "DOS");
     },
     success("C:\\DOS\\"),
     "file " + command_alone,
     {"C:\\DOS", "5"},
     "",
     true},
};

TEST_P(DriveLinks, NoNameLeavesTheDriveAndTheFileWrittenIsPwbootsOwn) {
    for (const LinkRow& row : link_rows) {
        if (row.needs_root && ::geteuid() != 0) continue;  // chown needs the superuser
        check(row);
        // Rows leave links, foreign owners and odd modes behind, so the drive is made anew and not
        // tidied. The directory outside is kept, since check expects it unchanged.
        fs::remove_all(layout.c);
        fs::create_directories(layout.c);
        layout.file("AUTOEXEC.BAT", boot_file);
    }
}

TEST_P(DriveLinks, ACreatedPwtempBatIsTheUsersAloneWhateverTheUmask) {
    // pwboot inherits the umask. With 0 nothing is masked, so the mode found afterwards is exactly
    // the one that pwboot chose.
    mode_t previous = ::umask(0);
    check({"umask 000", [](const Layout&) {}, success(), "file " + rewritten});
    ::umask(previous);
    EXPECT_EQ(fs::status(layout.c / "PWTEMP.BAT").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);  // 0644
}

TEST_P(DriveLinks, APwtempBatIsNoWiderThanTheBootFileItCopiesOrTheFileItReplaces) {
    struct Row {
        const char* name;
        fs::perms boot_file;
        std::optional<fs::perms> replaced;  // of an old PWTEMP.BAT
        fs::perms expected;
    };
    using enum fs::perms;
    // The expected mode holds the bits common to the boot file, the replaced file if there is one,
    // and 0644: a boot file of 0755 gives 0644, and one of 0644 over an old PWTEMP.BAT of 0600
    // gives 0600.
    const Row rows[] = {
        {"a private boot file", owner_read | owner_write, std::nullopt, owner_read | owner_write},
        {"a boot file its group reads", owner_read | owner_write | group_read, std::nullopt,
         owner_read | owner_write | group_read},
        {"an executable boot file: never more than 0644", ordinary, std::nullopt,
         owner_read | owner_write | group_read | others_read},
        {"a private PWTEMP.BAT replaced", owner_read | owner_write | group_read | others_read,
         owner_read | owner_write, owner_read | owner_write},
    };
    mode_t previous = ::umask(0);
    for (const Row& row : rows) {
        check({row.name,
               [&](const Layout& l) {
                   fs::permissions(l.c / "AUTOEXEC.BAT", row.boot_file);
                   if (!row.replaced) return;
                   l.file("PWTEMP.BAT", "REM OLD\r\n");
                   fs::permissions(l.c / "PWTEMP.BAT", *row.replaced);
               },
               success(), "file " + rewritten});
        EXPECT_EQ(fs::status(layout.c / "PWTEMP.BAT").permissions(), row.expected) << row.name;
        // The next row must not find this file, or its mode would count as that of a replaced one.
        // The boot file may stay, since arrange sets its mode again.
        fs::remove(layout.c / "PWTEMP.BAT");
    }
    ::umask(previous);
}

// Another user's setgid directory, where a new file would take their group: PWTEMP.BAT takes
// the group of the boot file it copies, so nobody of that group reads root's boot file there.
TEST_P(DriveLinks, APwtempBatInAnothersSetgidDirectoryHasTheBootFilesGroup) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving files to others needs the superuser";
    constexpr gid_t adm = 4, theirs = adversary;
    check({"root:adm 0640 boot file, their setgid directory",
           [](const Layout& l) {
               l.directory("BOB", ordinary, adversary);
               ASSERT_EQ(::chmod((l.c / "BOB").c_str(), 02775), 0);
               l.file("BOB/AUTOEXEC.BAT", boot_file);
               ASSERT_EQ(::chown((l.c / "BOB/AUTOEXEC.BAT").c_str(), 0, adm), 0);
               ASSERT_EQ(::chmod((l.c / "BOB/AUTOEXEC.BAT").c_str(), 0640), 0);
           },
           success("C:\\BOB\\"),
           "file " + rewritten,
           {"C:\\BOB", "5"},
           "BOB",
           true});
    struct stat made {};
    ASSERT_EQ(::lstat((layout.c / "BOB/PWTEMP.BAT").c_str(), &made), 0);
    EXPECT_EQ(made.st_gid, adm);
    EXPECT_NE(made.st_gid, theirs);
    EXPECT_EQ(made.st_mode & 07777, 0640u);
}

// A user whose boot file cannot be opened (write-only, so it counts as absent) and whose
// PWTEMP.BAT is a link to it: the link is replaced, the boot file is only ever read.
TEST_P(DriveLinks, APwtempBatLinkToABootFileThatCannotBeOpenedIsReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "running pwboot as another user needs the superuser";
    ASSERT_EQ(::chown(directory.path().c_str(), other_user, other_user), 0);  // the dump's
    // The user must own the drive's directory to create PWTEMP.BAT in it.
    layout.owner("", other_user);
    // A copy that the user can run: the build tree may lie in a directory that only its owner
    // may enter, as one made by mktemp does.
    program = directory / "bin" / "pwboot";
    fs::create_directory(program.parent_path());
    fs::copy_file(built_program("pwboot"), program);
    check({"as the user nobody",
           [](const Layout& l) {
               l.owner("AUTOEXEC.BAT", other_user);
               // As nobody, pwboot is bound by this mode and cannot open the file for reading.
               // With a readable boot file the same link ends in error 55, file already open; here
               // the file was never opened, so the link is simply replaced.
               fs::permissions(l.c / "AUTOEXEC.BAT", fs::perms::owner_write);
               l.link("AUTOEXEC.BAT", "PWTEMP.BAT");
               l.owner("PWTEMP.BAT", other_user);
           },
           success(),
           "file " + command_alone,
           {"C:", "5"},
           "",
           true,
           {},
           [] {
               // The group goes first: once the user is changed, the process may no longer change
               // its group.
               if (::setgid(other_user) != 0 || ::setuid(other_user) != 0) ::_exit(124);
           }});
}

// openat2 gives up (EAGAIN) on a look-up with ".." while renames anywhere on the machine race
// with it: the walk then reads the boot file, which never counts as absent for that.
TEST_P(DriveLinks, ABootFileBehindAClimbingLinkIsReadWhileRenamesRace) {
    // The renames go on in a directory beside the drive, so they enter neither tree compared, and
    // they last until the test ends.
    RacingRenames renames(directory / "elsewhere");
    std::string climbing;
    // Each round adds 7 bytes and one "..", so the link holds 2100 bytes and the 13 of
    // REAL/BOOT.TXT, within Linux's path limit of 4096, and gives the race 300 chances in one
    // look-up.
    for (int i = 0; i < 300; ++i) climbing += "SUB/../";
    for (int run = 0; run < 10; ++run) {
        check({"300 times up and down",
               [&](const Layout& l) {
                   fs::remove(l.c / "AUTOEXEC.BAT");
                   // SUB must really exist, since every step down is looked up before the ".."
                   // that leaves it.
                   fs::create_directories(l.c / "SUB");
                   l.file("REAL/BOOT.TXT", boot_file);
                   l.link(climbing + "REAL/BOOT.TXT", "AUTOEXEC.BAT");
               },
               success(), "file " + rewritten});
        fs::remove_all(layout.c);
        fs::create_directories(layout.c);
    }
}

TEST_P(DriveLinks, ABootFileFifteenHundredLevelsDownIsReadWithFewDescriptors) {
    constexpr int levels = 1500;         // "d/" 1500 times: 3000 bytes, as a link may hold
    // Far fewer than the levels, so a walk that kept a descriptor open for each directory on the
    // way would run out long before the file.
    constexpr rlim_t descriptors = 256;  // ulimit -n 256
    DeepTree tree(layout.c, levels);
    tree.put_file(levels, "AUTOEXEC.BAT", boot_file);
    check({"a link 1500 levels down, ulimit -n 256",
           [](const Layout& l) {
               fs::remove(l.c / "AUTOEXEC.BAT");
               l.link(DeepTree::way(levels) + "AUTOEXEC.BAT", "AUTOEXEC.BAT");
           },
           success(),
           "file " + rewritten,
           {"C:", "5"},
           "",
           false,
           {},
           [] {
               // Set in pwboot's process alone; the test needs its own descriptors to take the
               // snapshots.
               rlimit limit{descriptors, descriptors};
               if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(124);
           }});
}

// check waits until pwboot holds the directory open before it is removed. The descriptor then
// stays valid, but Linux creates no new name in a removed directory, and that failure has to come
// out as error 71.
TEST_P(DriveLinks, ADriveWhoseDirectoryIsRemovedWhilePwbootWaitsIsNotReady) {
    constexpr int disk_not_ready = 71;
    // The boot file on it counts as absent; PWTEMP.BAT cannot be created there.
    check({"drive C:'s directory removed",
           [](const Layout&) {},
           long_report_of(disk_not_ready),
           std::nullopt,
           {"C:", "5"},
           "",
           false,
           [](const Layout& l) { fs::remove_all(l.c); }});
}

}  // namespace
