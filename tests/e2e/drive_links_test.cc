// pwboot answered with Y where the drive holds links, special files and files of others: no
// name leaves the drive, nothing waits, and the file pwboot writes is its own. Every case runs
// with names opened the way this kernel offers (openat2), and again with openat2 refused as a
// container's seccomp filter refuses a call it does not know (ENOSYS, EPERM), so that the walk
// of our own takes over. Each checks that everything outside the drive is byte-identical
// afterwards and that the drive changed only where it should.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/file_tree.h"
#include "tests/support/process.h"
#include "tests/support/pwboot_run.h"
#include "tests/support/pwboot_screens.h"
#include "tests/support/refused_system_call.h"
#include "tests/support/temp_directory.h"

namespace {

using namespace pw::testing;
namespace fs = std::filesystem;

constexpr int path_file_access_error = 75;
constexpr int file_already_open = 55;
constexpr uid_t other_user = 65534;  // nobody

const std::string boot_file = "ECHO OFF\r\nPATH C:\\DOS\r\n";
const std::string rewritten = "ECHO OFF\r\nPATH C:\\DOS\r\nPWTUNE 5\r\n";
const std::string command_alone = "PWTUNE 5\r\n";

// Drive C: (the working directory) and a directory beside it.
struct Layout {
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
};

struct LinkRow {
    const char* name;
    std::function<void(const Layout&)> arrange;
    std::string screen;
    // PWTEMP.BAT afterwards as the drive's tree shows it ("file " and its bytes); unset: as it
    // was before the run.
    std::optional<std::string> temporary;
    std::vector<std::string> tail = {"C:", "5"};
    std::string current_directory = "";  // beneath C:, for PW_CWD
    bool needs_root = false;             // to give a file to another user
    // Done while pwboot waits at its question, once it has opened its drives.
    std::function<void(const Layout&)> while_waiting = {};
};

enum class Openat2 { offered, refused_enosys, refused_eperm };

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
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        if (fs::read_symlink(entry.path(), error) == directory) return true;
    return false;
}

class DriveLinks : public ::testing::TestWithParam<Openat2> {
  protected:
    void SetUp() override {
        layout.c = fs::canonical(directory.path()) / "c";
        layout.outside = fs::canonical(directory.path()) / "outside";
        fs::create_directories(layout.c);
        fs::create_directories(layout.outside / "DOSDIR");
        write_file(layout.outside / "VICTIM.TXT", "victim\r\n");
        write_file(layout.outside / "SECRET.BAT", "REM SECRET\r\n");
        write_file(layout.outside / "DOSDIR" / "AUTOEXEC.BAT", "REM OUTSIDE\r\n");
        layout.file("AUTOEXEC.BAT", boot_file);
    }

    void check(const LinkRow& row) {
        SCOPED_TRACE(row.name);
        row.arrange(layout);
        const FileTree outside_before(layout.outside);
        FileTree drive_before(layout.c);
        const fs::path dump = directory / "screen.txt";
        ProcessOptions options = pwboot_options(layout.c, {.tail = row.tail, .keys = "yy"});
        options.settings["PW_SCREEN_DUMP"] = dump.string();
        if (!row.current_directory.empty())
            options.settings["PW_CWD"] = "C:\\" + row.current_directory;
        const Openat2 way = GetParam();
        options.before_start = [way] {
            if (way == Openat2::offered) return;
            if (!refuse_system_call(SYS_openat2, way == Openat2::refused_eperm ? EPERM : ENOSYS))
                ::_exit(125);
        };
        if (row.while_waiting) {
            options.before_input = [&](pid_t pid) {
                auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!has_open(pid, layout.c) && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                row.while_waiting(layout);
                drive_before = FileTree(layout.c);
            };
        }

        ProcessResult result = run_process(built_program("pwboot"), options);

        EXPECT_EQ(result.exit_status, 0) << result.err;
        EXPECT_EQ(read_file(dump), row.screen);
        EXPECT_EQ(FileTree(layout.outside), outside_before);
        FileTree expected = drive_before;
        const std::string temporary =
            (row.current_directory.empty() ? "" : row.current_directory + "/") + "PWTEMP.BAT";
        if (row.temporary) expected.entries[temporary] = *row.temporary;
        EXPECT_EQ(FileTree(layout.c), expected);
    }

    TempDirectory directory;
    Layout layout;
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
};

TEST_P(DriveLinks, NoNameLeavesTheDriveAndTheFileWrittenIsPwbootsOwn) {
    for (const LinkRow& row : link_rows) {
        if (row.needs_root && ::geteuid() != 0) continue;  // chown needs the superuser
        check(row);
        fs::remove_all(layout.c);
        fs::create_directories(layout.c);
        layout.file("AUTOEXEC.BAT", boot_file);
    }
}

TEST_P(DriveLinks, ACreatedPwtempBatIsTheUsersAloneWhateverTheUmask) {
    mode_t previous = ::umask(0);
    check({"umask 000", [](const Layout&) {}, success(), "file " + rewritten});
    ::umask(previous);
    EXPECT_EQ(fs::status(layout.c / "PWTEMP.BAT").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);  // 0644
}

}  // namespace
