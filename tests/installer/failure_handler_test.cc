// pwboot's failure handler, the program run whole on the in-memory disk and the test console:
// a failure at the open of PWTEMP.BAT (stage 3) gives the long report, a failure once the
// rewriting is under way (stage 99, in any pass and at any close) the short one, each with the
// error code; the screen that stays is compared cell by cell with the report it should be, and
// PWTEMP.BAT holds what was written before the failure.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "host/files/memory_file_system.h"
#include "tests/support/dos_lines.h"
#include "tests/support/installer_host.h"
#include "tests/support/pwboot_screens.h"

namespace pwboot {
namespace {

using namespace pw::testing;
using host::CriticalError;
using host::DosError;
using host::FileCall;
using host::FileFailure;

constexpr int write_protected_code = 70;  // "Permission denied"
constexpr int disk_full_code = 61;        // "Disk full"
constexpr int device_io_error_code = 57;  // "Device I/O error"
constexpr std::size_t piece = 512;        // the file services write a buffer at a time

// `count` lines of 16 bytes each: "ECHO 123456789" and CR LF.
std::string echo_lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "ECHO 123456789\r\n";
    return text;
}

struct FaultRow {
    const char* name;
    std::string boot_file;
    std::function<void(host::MemoryFileSystem&)> fault;  // set up before the run
    std::string screen;                                  // the report's dump
    std::string temporary;                               // PWTEMP.BAT afterwards
};

TEST(FailureHandler, TheReportOfTheStageWithTheErrorCode) {
    const std::string boot_file = dos_lines({"ECHO OFF", "PATH C:\\"});
    // 4092 bytes: the PATH line (13), 254 lines of 16 and "ECHO 12345678" with CR LF (15).
    const std::string path_first = "PATH C:\\DOS\r\n" + echo_lines(254) + "ECHO 12345678\r\n";
    const FaultRow rows[] = {
        // PWTEMP.BAT has to be created on a write-protected disk: the open fails at stage 3.
        {"created on a write-protected disk", boot_file,
         [](host::MemoryFileSystem& disk) { disk.set_write_protected('C', true); },
         long_report(write_protected_code).dump(), "(none)"},
        // An existing PWTEMP.BAT opens; its first write-out fails at stage 99 and leaves it as
        // it was.
        {"an old one on a write-protected disk", boot_file,
         [](host::MemoryFileSystem& disk) {
             disk.put_file("C:\\PWTEMP.BAT", "old contents\r\n");
             disk.set_write_protected('C', true);
         },
         short_report(write_protected_code).dump(), "old contents\r\n"},
        // 2500 x 16 = 40000 bytes; the disk takes 100 bytes of the third write of the
        // reference pass: 2 x 512 + 100 bytes of what it writes.
        {"the disk full in the first pass", echo_lines(2500),
         [](host::MemoryFileSystem& disk) { disk.shorten_write(100, 3); },
         short_report(disk_full_code).dump(), echo_lines(2500).substr(0, 2 * piece + 100)},
        // The reference pass writes the 4092 bytes in 8 writes; the PATH pass, opening both
        // files again with the stage still 99, finds the disk full at its second write: the
        // short report, not the long, and one piece of what the PATH pass writes.
        {"the disk full in a later pass", path_first,
         [](host::MemoryFileSystem& disk) { disk.shorten_write(0, 8 + 2); },
         short_report(disk_full_code).dump(),
         std::string(path_first).insert(13, "PWTUNE 5\r\n").substr(0, piece)},
        // The last piece goes out at the close, and the close then finds the disk full, as a
        // host that reports a failure late does: a failure at a close is one of the rewriting
        // too. The third close is PWTEMP.BAT's at the end of the reference pass, after the
        // one that follows its creation and the boot file's.
        {"the disk full at a close", boot_file,
         [](host::MemoryFileSystem& disk) {
             disk.fail_call(FileCall::close, FileFailure::dos(DosError::disk_full), 3);
         },
         short_report(disk_full_code).dump(), boot_file},
        // The first read of the boot file brings 512 bytes, 32 whole lines, which are copied;
        // the second finds a data error (device I/O error); the end closes PWTEMP.BAT, which
        // writes the copied lines out.
        {"a read that fails", echo_lines(100),
         [](host::MemoryFileSystem& disk) {
             disk.fail_call(FileCall::read, FileFailure::interrupt(CriticalError::data_error), 2);
         },
         short_report(device_io_error_code).dump(), echo_lines(32)},
    };
    for (const FaultRow& row : rows) {
        SCOPED_TRACE(row.name);
        InstallerHost host;
        host.disk().put_file("C:\\AUTOEXEC.BAT", row.boot_file);
        row.fault(host.disk());
        InstallerRun ended = host.run({"C:", "5"}, "yy");
        EXPECT_EQ(ended.exit_status, 0);
        EXPECT_EQ(ended.screen, row.screen);
        EXPECT_EQ(ended.temporary, row.temporary);
        EXPECT_EQ(host.file("C:\\AUTOEXEC.BAT"), row.boot_file);
    }
}

}  // namespace
}  // namespace pwboot
