// pwboot answered with Y on disks that really fail: a read-only disk in the current drive, a
// disk that fills up, and a drive whose host directory is not there: what the kernel reports
// is the DOS failure it should be. The screen that stays is compared cell by cell with the
// report it should be. The failure handler's reports for every stage are tested in this
// process, on the in-memory disk (tests/installer/failure_handler_test.cc).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tests/e2e/private_mounts.h"
#include "tests/support/process.h"
#include "tests/support/pwboot_run.h"
#include "tests/support/pwboot_screens.h"
#include "tests/support/temp_directory.h"
#include "tests/support/unavailable.h"

namespace {

using namespace pw::testing;

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;  // name -> bytes

constexpr int write_protected_code = 70;
constexpr int disk_full_code = 61;
constexpr std::size_t page = 4096;  // a tmpfs holds whole pages

// `count` lines of 16 bytes each: "ECHO 123456789" and CR LF.
std::string echo_lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "ECHO 123456789\r\n";
    return text;
}

Files files_in(const fs::path& directory) {
    Files files;
    for (const auto& entry : fs::directory_iterator(directory))
        files[entry.path().filename().string()] = read_file(entry.path());
    return files;
}

// The disk in drive A:, which is the current drive: a tmpfs of its own.
struct Disk {
    std::size_t bytes = 16 * page;
    bool read_only = false;
    Files files = {};
};

struct Ended {
    std::string screen;  // the dump
    Files disk;          // what drive A: holds afterwards
    int exit_status = -1;
};

// Drive A: (current, on the tmpfs) and drive C: (an ordinary directory, for boot files).
class PwbootFaults : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string reason = unavailable_reason(directory.path());
        PW_SKIP_OR_FAIL_UNLESS_AVAILABLE(reason.empty() ? ""
                                                        : "no private tmpfs mounts: " + reason);
        for (const char* name : {"a", "c", "after"}) fs::create_directories(directory / name);
    }

    Ended install(const Disk& disk, std::vector<std::string> tail) {
        const fs::path drive_a = directory / "a", after = directory / "after";
        const fs::path dump = directory / screen_dump_name;
        PrivateMounts mounts(directory / "refused.txt");
        auto run = mounts.run([&](PrivateMounts& m) {
            m.mount_tmpfs(drive_a, disk.bytes);
            for (const auto& [name, bytes] : disk.files) write_file(drive_a / name, bytes);
            if (disk.read_only) m.remount_read_only(drive_a);
            auto options = pwboot_options(directory.path(),
                                          {.tail = tail,
                                           .settings = {{"PW_DRIVE_A", drive_a.string()},
                                                        {"PW_DRIVE_C", (directory / "c").string()},
                                                        {"PW_CWD", "A:\\"}}});
            auto result = run_process(built_program("pwboot"), options);
            // The tmpfs goes with this child: keep a copy of what it holds.
            for (const auto& [name, bytes] : files_in(drive_a)) write_file(after / name, bytes);
            return result.exit_status;
        });
        EXPECT_FALSE(run.refused) << run.reason;
        Ended ended;
        ended.exit_status = run.exit_status;
        ended.screen = read_file(dump);
        ended.disk = files_in(after);
        return ended;
    }

    TempDirectory directory;
};

TEST_F(PwbootFaults, CurrentDirectoryWriteProtectedGivesTheLongReport) {
    // PWTEMP.BAT has to be created on a read-only disk: the open fails at stage 3.
    const std::string boot_file = "ECHO OFF\r\nPATH A:\\\r\n";
    Ended ended = install({.read_only = true, .files = {{"AUTOEXEC.BAT", boot_file}}}, {"A:", "5"});
    EXPECT_EQ(ended.exit_status, 0);
    EXPECT_EQ(ended.screen, long_report(write_protected_code).dump());
    EXPECT_EQ(ended.disk, (Files{{"AUTOEXEC.BAT", boot_file}}));  // no PWTEMP.BAT
}

TEST_F(PwbootFaults, ExistingTemporaryFileOnAWriteProtectedDiskGivesTheShortReport) {
    // The open of an existing PWTEMP.BAT succeeds; its first write-out fails at stage 99.
    const Files before = {{"AUTOEXEC.BAT", "ECHO OFF\r\nPATH A:\\\r\n"},
                          {"PWTEMP.BAT", "old contents\r\n"}};
    Ended ended = install({.read_only = true, .files = before}, {"A:", "5"});
    EXPECT_EQ(ended.exit_status, 0);
    EXPECT_EQ(ended.screen, short_report(write_protected_code).dump());
    EXPECT_EQ(ended.disk, before);
}

struct FullDiskRow {
    const char* name;
    std::size_t disk_bytes;
    std::string boot_file;
    std::string failing_pass_output;  // what the pass that fills the disk would write
};

TEST_F(PwbootFaults, AFullDiskGivesTheShortReportWithWhatFitted) {
    // 4092 bytes: the PATH line (13), 254 lines of 16 and "ECHO 12345678" with CR LF (15).
    const std::string path_first = "PATH C:\\DOS\r\n" + echo_lines(254) + "ECHO 12345678\r\n";
    const FullDiskRow rows[] = {
        // 2500 x 16 = 40000 bytes on 4 pages (16384 bytes): the reference pass fills it.
        {"in the first pass", 4 * page, echo_lines(2500), echo_lines(2500)},
        // The reference pass writes the 4092 bytes on one page; the PATH pass, opening both
        // files again with the stage still 99, needs 4092 + 10: the short report, not the long.
        {"in a later pass", page, path_first, std::string(path_first).insert(13, "PWTUNE 5\r\n")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        write_file(directory / "c" / "AUTOEXEC.BAT", row.boot_file);
        Ended ended = install({.bytes = row.disk_bytes}, {"C:", "5"});
        EXPECT_EQ(ended.exit_status, 0);
        EXPECT_EQ(ended.screen, short_report(disk_full_code).dump());
        // PWTEMP.BAT is cut short: the start of what the failing pass writes, as much as fitted.
        const std::string& written = ended.disk["PWTEMP.BAT"];
        EXPECT_LT(written.size(), row.failing_pass_output.size());
        EXPECT_LE(written.size(), row.disk_bytes);
        EXPECT_EQ(row.failing_pass_output.substr(0, written.size()), written);
        EXPECT_EQ(read_file(directory / "c" / "AUTOEXEC.BAT"), row.boot_file);
        for (const auto& entry : fs::directory_iterator(directory / "after")) fs::remove(entry);
    }
}

// A drive whose host directory is missing is not ready: at stage 1 that is no failure, the
// command stands alone and only the final prompt follows. No mounts needed.
TEST(PwbootMissingBootFile, ADriveWhoseHostDirectoryIsMissingIsNoFailure) {
    TempDirectory directory;
    auto run = run_pwboot(directory.path(),
                          {.tail = {"D:", "5"}, .settings = {{"PW_DRIVE_D", "/nonexistent"}}});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.screen, confirmation_screen("PWTUNE 5", "D:\\").dump());
    EXPECT_EQ(run.temporary, "PWTUNE 5\r\n");
}

}  // namespace
