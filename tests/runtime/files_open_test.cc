#include <gtest/gtest.h>

#include <optional>

#include "runtime/files.h"
#include "tests/support/file_fixture.h"

namespace pw {
namespace {

using host::CriticalError;
using host::DosError;
using host::FileCall;
using host::FileFailure;

class OpenFile : public testing::FileTest {
  protected:
    OpenFile() { fill_disk(); }
    // Kept apart from the constructor because the failure table has to fill each new disk again.
    // A: gets no files, and the read-only file serves the row in which output to it is refused.
    void fill_disk() {
        disk->put_file("C:\\AUTOEXEC.BAT", "PATH C:\\\r\n");
        disk->put_file("C:\\LOCKED.BAT", "x", host::FileKind::read_only);
        disk->add_directory("C:\\GAMES");
        disk->add_drive('A');
    }
};

TEST_F(OpenFile, ChecksInOrder) {
    // mode before name, name before channel, channel before record length
    EXPECT_RAISES(error::bad_file_mode, open_file("X", 0, "", 0));
    EXPECT_RAISES(error::bad_file_mode, open_file("", 1, "a.bat"));
    // An empty name and channel 0 give the same code. The next line settles the order: with "a+b"
    // the name's code comes although channel 0 is wrong too.
    EXPECT_RAISES(error::bad_file_name_or_number, open_file("I", 0, ""));
    EXPECT_RAISES(error::bad_file_name, open_file("I", 0, "a+b"));
    // Now the name is good, and both the channel and the record length 0 are wrong: the channel's
    // code wins, below the range and above it.
    EXPECT_RAISES(error::bad_file_name_or_number, open_file("I", 0, "a.bat", 0));
    EXPECT_RAISES(error::bad_file_name_or_number, open_file("I", 256, "a.bat", 0));
    // The file does not exist, yet a record length of 0 or -2 is reported first; with 128 the open
    // goes on to DOS and finds the file missing.
    EXPECT_RAISES(error::illegal_function_call, open_file("I", 1, "missing.bat", 0));
    EXPECT_RAISES(error::illegal_function_call, open_file("I", 1, "missing.bat", -2));
    EXPECT_RAISES(error::file_not_found, open_file("I", 1, "missing.bat", 128));
    EXPECT_EQ(disk->calls(FileCall::open), 1);  // only the last one reached DOS
}

TEST_F(OpenFile, ModeIsTheFirstCharacterInAnyCase) {
    for (const char* mode : {"I", "i", "Input", "input"}) {
        SCOPED_TRACE(mode);
        open_file(mode, 1, "autoexec.bat");
        EXPECT_EQ(read_line(1), "PATH C:\\");
        // Frees the channel for the next spelling, which would otherwise fail with
        // file_already_open.
        close_all();
    }
    for (const char* mode : {"O", "o", "Output"}) {
        SCOPED_TRACE(mode);
        open_file(mode, 2, "new.bat");
        // A channel open for output has nothing to read, so the read fails with this code and
        // shows that the mode was taken as output.
        EXPECT_RAISES(error::input_past_end, read_line(2));
        close_all();
    }
    EXPECT_RAISES(error::bad_file_mode, open_file("X", 1, "autoexec.bat"));
    // the further modes pass the mode check but are not served here
    EXPECT_RAISES(error::advanced_feature_unavailable, open_file("R", 1, "autoexec.bat"));
    EXPECT_FALSE(is_channel_open(1));
}

// The channel is checked before anything is done on the disk, so the refused open neither creates
// OTHER.BAT nor disturbs the file on channel 1, which still reads from its first line.
TEST_F(OpenFile, ChannelAlreadyOpenIsLeftUntouched) {
    open_file("I", 1, "autoexec.bat");
    EXPECT_RAISES(error::file_already_open, open_file("O", 1, "other.bat"));
    EXPECT_FALSE(disk->contents("C:\\OTHER.BAT"));
    EXPECT_EQ(read_line(1), "PATH C:\\");
}

TEST_F(OpenFile, OneFileForOutputOnlyOnce) {
    open_file("I", 1, "autoexec.bat");
    open_file("I", 2, "AUTOEXEC.BAT");  // input opens never check
    // Output is refused even though the other two channels only read the file, and although the
    // name is spelled differently: the three names are the same once normalized.
    EXPECT_RAISES(error::file_already_open, open_file("O", 3, "c:\\autoexec.bat"));
    open_file("O", 4, "games\\out.txt");
    // With GAMES as the current directory, "out.txt" becomes C:\GAMES\OUT.TXT, the file that
    // channel 4 opened as "games\\out.txt". Comparing the names as given would miss this.
    disk->set_current('C', "GAMES");
    EXPECT_RAISES(error::file_already_open, open_file("O", 5, "out.txt"));
    EXPECT_FALSE(is_channel_open(3));
    EXPECT_FALSE(is_channel_open(5));
}

TEST_F(OpenFile, OneFileForOutputOnlyOnceUnderAnyName) {
    // A second name of the boot file (a link to it on the host): output to it would cut the
    // file that channel 1 reads.
    disk->add_link("C:\\PWTEMP.BAT", "C:\\AUTOEXEC.BAT");
    disk->add_link("C:\\GAMES\\BOOT.BAT", "C:\\AUTOEXEC.BAT");
    open_file("I", 1, "autoexec.bat");
    // The normalized names differ here, so a comparison of names cannot find the clash; the open
    // has to recognise the file itself.
    EXPECT_RAISES(error::file_already_open, open_file("O", 2, "pwtemp.bat"));
    EXPECT_RAISES(error::file_already_open, open_file("O", 2, "games\\boot.bat"));
    EXPECT_FALSE(is_channel_open(2));
    EXPECT_EQ(disk->open_handles(), 1);  // only channel 1's
    open_file("I", 3, "pwtemp.bat");     // input opens never check
    close_all();
    // The contents are compared after the close because that is when an output file that was never
    // written gets cut to empty.
    EXPECT_EQ(*disk->contents("C:\\AUTOEXEC.BAT"), "PATH C:\\\r\n");

    open_file("O", 2, "pwtemp.bat");  // nothing else has the file open now
    // The same rule the other way round: the link is open for output, and the file's first name is
    // refused.
    EXPECT_RAISES(error::file_already_open, open_file("O", 3, "autoexec.bat"));
}

TEST_F(OpenFile, NamesAreOpenedNormalized) {
    open_file("O", 1, "abcdefghi");    // nine letters: eight, a dot and the ninth
    open_file("O", 2, "readme.text");  // the extension cut to three
    EXPECT_TRUE(disk->contents("C:\\ABCDEFGH.I"));
    EXPECT_TRUE(disk->contents("C:\\README.TEX"));
    // The name passes normalization as a device name, but the open does not serve it.
    EXPECT_RAISES(error::device_unavailable, open_file("O", 3, "scrn:"));
}

TEST_F(OpenFile, OutputKeepsOldContentsUntilTheFirstWriteOut) {
    open_file("O", 1, "autoexec.bat");
    EXPECT_EQ(*disk->contents("C:\\AUTOEXEC.BAT"), "PATH C:\\\r\n");
    open_file("O", 2, "new.bat");  // a new file exists, empty, from the open on
    EXPECT_EQ(*disk->contents("C:\\NEW.BAT"), "");
    // Neither open writes anything; the old contents go only later, so a program that stops before
    // its first write-out has not yet emptied the file.
    EXPECT_EQ(disk->calls(FileCall::write), 0);
    close_all();
    EXPECT_EQ(*disk->contents("C:\\AUTOEXEC.BAT"), "");  // cut to empty at the close
}

// A failure of the DOS calls under an open, and the code it gives.
struct OpenFailureRow {
    const char* condition;
    const char* mode;
    const char* name;
    FileCall call;  // the call that fails, nth time from now
    int nth;
    FileFailure failure;
    int code;
    host::DosVersion dos = {5, 0};
};

// These two build the failures that the rows plant: an error that the DOS call returns, and a
// critical error that comes by interrupt. The same open can translate them along different paths,
// so the table has rows of both kinds.
FileFailure dos(DosError e) {
    return FileFailure::dos(e);
}
FileFailure critical(CriticalError c) {
    return FileFailure::interrupt(c);
}
// Marks the rows whose failure comes from the disk as it is, such as a missing file or directory,
// so that no failure is planted for them.
constexpr FileCall no_fault = FileCall::set_raw_mode;  // never called for a disk file

TEST_F(OpenFile, FailureTable) {
    // Output to a file that does not exist takes four calls: an open that finds nothing, a create,
    // a close and a second open. The "reopen" rows therefore fail the open with nth 2, and
    // "closing refused" fails the first close. The code depends on the step and the mode as well
    // as on the failure: too many open files gives file_not_found for input but too_many_files for
    // output.
    const OpenFailureRow rows[] = {
        {"input: file missing", "I", "missing.bat", no_fault, 1, {}, error::file_not_found},
        {"input: directory missing", "I", "nodir\\x.bat", no_fault, 1, {}, error::path_not_found},
        {"input: absolute name, no such drive",
         "I",
         "q:\\x.bat",
         no_fault,
         1,
         {},
         error::path_not_found},
        {"input: sharing violation on DOS 3.00, the first with extended errors",
         "I",
         "autoexec.bat",
         FileCall::open,
         1,
         dos(DosError::sharing_violation),
         error::permission_denied,
         {3, 0}},
        {"create: access denied on DOS 3.00",
         "O",
         "new.bat",
         FileCall::create,
         1,
         dos(DosError::access_denied),
         error::path_file_access_error,
         {3, 0}},
        {"input: access denied", "I", "autoexec.bat", FileCall::open, 1,
         dos(DosError::access_denied), error::path_file_access_error},
        {"input: sharing violation", "I", "autoexec.bat", FileCall::open, 1,
         dos(DosError::sharing_violation), error::permission_denied},
        {"input: lock violation", "I", "autoexec.bat", FileCall::open, 1,
         dos(DosError::lock_violation), error::permission_denied},
        {"input: sharing violation before DOS 3",
         "I",
         "autoexec.bat",
         FileCall::open,
         1,
         dos(DosError::sharing_violation),
         error::path_file_access_error,
         {2, 10}},
        {"input: too many open files", "I", "autoexec.bat", FileCall::open, 1,
         dos(DosError::too_many_open_files), error::file_not_found},
        {"input: any other reason", "I", "autoexec.bat", FileCall::open, 1, dos(DosError::other),
         error::file_not_found},
        {"input: general failure", "I", "autoexec.bat", FileCall::open, 1,
         critical(CriticalError::general_failure), error::device_io_error},
        {"input: device information refused", "I", "autoexec.bat", FileCall::device_info, 1,
         dos(DosError::other), error::device_io_error},
        {"output: directory missing", "O", "nodir\\x.bat", no_fault, 1, {}, error::path_not_found},
        {"output: read-only file",
         "O",
         "locked.bat",
         no_fault,
         1,
         {},
         error::path_file_access_error},
        {"output: sharing violation", "O", "autoexec.bat", FileCall::open, 1,
         dos(DosError::sharing_violation), error::permission_denied},
        {"output: too many open files", "O", "autoexec.bat", FileCall::open, 1,
         dos(DosError::too_many_open_files), error::too_many_files},
        {"output: any other reason", "O", "autoexec.bat", FileCall::open, 1, dos(DosError::other),
         error::too_many_files},
        {"create: access denied", "O", "new.bat", FileCall::create, 1, dos(DosError::access_denied),
         error::path_file_access_error},
        {"create: access denied before DOS 3",
         "O",
         "new.bat",
         FileCall::create,
         1,
         dos(DosError::access_denied),
         error::too_many_files,
         {2, 10}},
        {"create: directory full", "O", "new.bat", FileCall::create, 1,
         dos(DosError::no_directory_entry), error::too_many_files},
        {"create: sharing violation", "O", "new.bat", FileCall::create, 1,
         dos(DosError::sharing_violation), error::path_file_access_error},
        {"create: too many open files", "O", "new.bat", FileCall::create, 1,
         dos(DosError::too_many_open_files), error::too_many_files},
        {"create: path not found", "O", "new.bat", FileCall::create, 1,
         dos(DosError::path_not_found), error::too_many_files},
        {"create: file not found", "O", "new.bat", FileCall::create, 1,
         dos(DosError::file_not_found), error::file_not_found},
        {"create: write-protected disk", "O", "new.bat", FileCall::create, 1,
         critical(CriticalError::write_protected), error::permission_denied},
        {"create: closing refused", "O", "new.bat", FileCall::close, 1, dos(DosError::other),
         error::too_many_files},
        {"reopen: file not found", "O", "new.bat", FileCall::open, 2, dos(DosError::file_not_found),
         error::file_not_found},
        {"reopen: access denied", "O", "new.bat", FileCall::open, 2, dos(DosError::access_denied),
         error::path_file_access_error},
        {"reopen: lock violation", "O", "new.bat", FileCall::open, 2, dos(DosError::lock_violation),
         error::permission_denied},
        {"reopen: too many open files", "O", "new.bat", FileCall::open, 2,
         dos(DosError::too_many_open_files), error::too_many_files},
        {"output: drive not ready", "O", "a:\\x.bat", FileCall::open, 1,
         critical(CriticalError::drive_not_ready), error::disk_not_ready},
        {"output: unit not recognised", "O", "x.bat", FileCall::open, 1,
         critical(CriticalError::unit_not_recognised), error::device_unavailable},
        {"output: media type not recognised", "O", "x.bat", FileCall::open, 1,
         critical(CriticalError::media_not_recognised), error::disk_media_error},
        {"output: data error", "O", "x.bat", FileCall::open, 1, critical(CriticalError::data_error),
         error::device_io_error},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.condition);
        // A new disk for each row drops the failure planted before, the call counts and the files
        // made, so that nth counts from this row's first call. The disk must be filled again
        // before a failure is planted on it.
        new_disk();
        fill_disk();
        // The version changes the code for one and the same failure: a sharing violation on input
        // gives permission_denied on 3.00 and 5.0, but path_file_access_error on 2.10.
        host.dos_version = row.dos;
        if (row.call != no_fault) disk->fail_call(row.call, row.failure, row.nth);
        EXPECT_RAISES(row.code, open_file(row.mode, 7, row.name));
        EXPECT_FALSE(is_channel_open(7));
        EXPECT_EQ(disk->open_handles(), 0);  // no file left open
    }
}

// The drive exists but holds no disk, which must be told apart from a drive that does not exist.
// The second name has no directory, so it also goes through the current directory of A:.
TEST_F(OpenFile, EmptyDriveIsNotReady) {
    disk->set_disk_present('A', false);
    EXPECT_RAISES(error::disk_not_ready, open_file("I", 1, "a:\\autoexec.bat"));
    EXPECT_RAISES(error::disk_not_ready, open_file("I", 1, "a:autoexec.bat"));
}

TEST_F(OpenFile, CharacterDeviceIsSwitchedToRaw) {
    disk->put_file("C:\\CON", "", host::FileKind::character_device);
    // Fails the next switch to raw mode only, so the first open is refused and the second
    // succeeds.
    disk->fail_call(FileCall::set_raw_mode, dos(DosError::other));
    EXPECT_RAISES(error::device_io_error, open_file("O", 1, "con"));
    // The device was already open when the switch failed, so the refused open has to close its
    // handle.
    EXPECT_EQ(disk->open_handles(), 0);
    open_file("O", 1, "con");
    // Two calls, the failed one and the one of the second open: each open of a device makes the
    // switch.
    EXPECT_EQ(disk->calls(FileCall::set_raw_mode), 2);
}

}  // namespace
}  // namespace pw
