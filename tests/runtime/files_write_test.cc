#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/detail/program_steps.h"
#include "runtime/files.h"
#include "tests/support/file_fixture.h"

namespace pw {
namespace {

using host::CriticalError;
using host::DosError;
using host::FileCall;
using host::FileFailure;

class WriteFile : public testing::FileTest {
  protected:
    std::string out() { return disk->contents("C:\\OUT.TXT").value_or("<none>"); }
};

TEST_F(WriteFile, LinesEndInCrLf) {
    open_file("O", 1, "out.txt");
    write_line(1, "PWTUNE 5");
    write_line(1, "");                            // CR LF alone
    write_line(1, std::string("\xB3\x1A\0", 3));  // no byte translated, no Ctrl-Z at the end
    close_all();
    EXPECT_EQ(out(), std::string("PWTUNE 5\r\n\r\n\xB3\x1A\0\r\n", 17));
}

TEST_F(WriteFile, LongerOldFileLeavesNoTail) {
    disk->put_file("C:\\OUT.TXT", std::string(2000, 'o'));
    open_file("O", 1, "out.txt");
    write_line(1, "new");
    EXPECT_EQ(out(), std::string(2000, 'o'));  // nothing written before the first write-out
    close_all();
    EXPECT_EQ(out(), "new\r\n");
}

TEST_F(WriteFile, OneWriteCallPer512Bytes) {
    open_file("O", 1, "out.txt");
    for (int i = 0; i < 250; ++i) write_line(1, "line " + std::to_string(100 + i));  // 10 bytes
    EXPECT_EQ(disk->write_sizes(), (std::vector<std::size_t>{512, 512, 512, 512}));
    close_all();
    // 2500 bytes: 4 full buffers at the lines, the last 452 at the close
    EXPECT_EQ(disk->write_sizes(), (std::vector<std::size_t>{512, 512, 512, 512, 452}));
    EXPECT_EQ(disk->calls(FileCall::truncate), 1);  // once, before the first write-out
    EXPECT_EQ(out().size(), 2500u);
}

TEST_F(WriteFile, WriteOutWhenAByteFindsTheBufferFull) {
    open_file("O", 1, "out.txt");
    write_line(1, std::string(510, 'a'));  // exactly 512 waiting: nothing written yet
    EXPECT_EQ(disk->calls(FileCall::write), 0);
    write_line(1, "b");
    EXPECT_EQ(disk->write_sizes(), std::vector<std::size_t>{512});
}

TEST_F(WriteFile, WrongChannelOrMode) {
    disk->put_file("C:\\IN.TXT", "A\r\n");
    open_file("I", 1, "in.txt");
    EXPECT_RAISES(error::bad_file_mode, write_line(1, "x"));
    EXPECT_RAISES(error::bad_file_name_or_number, write_line(2, "x"));
    EXPECT_RAISES(error::bad_file_name_or_number, write_line(0, "x"));
}

TEST_F(WriteFile, CloseChannelsPassesOverClosedOnes) {
    open_file("O", 1, "out.txt");
    open_file("O", 3, "three.txt");
    write_line(1, "one");
    close_channels({1, 2, 255});
    EXPECT_FALSE(is_channel_open(1));
    EXPECT_TRUE(is_channel_open(3));
    EXPECT_EQ(out(), "one\r\n");
    EXPECT_RAISES(error::bad_file_name_or_number, close_channels({256}));
}

TEST_F(WriteFile, ShortWriteLosesTheChannel) {
    open_file("O", 1, "out.txt");
    disk->shorten_write(100);
    // 512 bytes wait; the 513th finds the buffer full
    EXPECT_RAISES(error::disk_full, write_line(1, std::string(600, 'a')));
    EXPECT_EQ(disk->calls(FileCall::write), 1);
    EXPECT_FALSE(is_channel_open(1));
    EXPECT_EQ(disk->open_handles(), 0);
    EXPECT_EQ(out().size(), 100u);
}

TEST_F(WriteFile, ShortWriteAtTheClose) {
    open_file("O", 1, "out.txt");
    write_line(1, "abc");
    disk->shorten_write(2);
    EXPECT_RAISES(error::disk_full, close_all());
    EXPECT_FALSE(is_channel_open(1));
    EXPECT_EQ(disk->open_handles(), 0);
}

struct WriteOutFailureRow {
    const char* condition;
    FileCall call;
    FileFailure failure;
    int code;
};

// A failing write-out or close frees the channel before the failure is raised.
TEST_F(WriteFile, FailuresAtTheClose) {
    const WriteOutFailureRow rows[] = {
        {"write: access denied", FileCall::write, FileFailure::dos(DosError::access_denied),
         error::path_file_access_error},
        {"write: sharing violation", FileCall::write, FileFailure::dos(DosError::sharing_violation),
         error::permission_denied},
        {"write: write-protected", FileCall::write,
         FileFailure::interrupt(CriticalError::write_protected), error::permission_denied},
        {"write: write fault", FileCall::write, FileFailure::interrupt(CriticalError::write_fault),
         error::device_fault},
        {"write: general failure", FileCall::write,
         FileFailure::interrupt(CriticalError::general_failure), error::device_io_error},
        {"truncation: access denied", FileCall::truncate, FileFailure::dos(DosError::access_denied),
         error::path_file_access_error},
        {"truncation: disk not ready", FileCall::truncate,
         FileFailure::interrupt(CriticalError::drive_not_ready), error::disk_not_ready},
        {"close: refused", FileCall::close, FileFailure::dos(DosError::other),
         error::path_file_access_error},
        {"close: lock violation", FileCall::close, FileFailure::dos(DosError::lock_violation),
         error::permission_denied},
        {"close: media not recognised", FileCall::close,
         FileFailure::interrupt(CriticalError::media_not_recognised), error::disk_media_error},
        // What the host held back and wrote only at the close found the disk full.
        {"close: disk full", FileCall::close, FileFailure::dos(DosError::disk_full),
         error::disk_full},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.condition);
        new_disk();
        open_file("O", 1, "out.txt");
        write_line(1, "abc");
        disk->fail_call(row.call, row.failure);
        EXPECT_RAISES(row.code, close_all());
        EXPECT_FALSE(is_channel_open(1));
        EXPECT_EQ(disk->open_handles(), 0);
    }
}

// A write-out that fails inside write_line keeps the channel; the bytes that could not be
// written are gone, so the close does not fail on them again.
TEST_F(WriteFile, FailuresAtAWriteOutOfWriteLine) {
    const auto file = host::FileKind::normal;
    const auto device = host::FileKind::character_device;
    struct Row {
        const char* condition;
        FileFailure failure;
        host::FileKind kind;
        int code;
    };
    const Row rows[] = {
        {"disk: access denied", FileFailure::dos(DosError::access_denied), file,
         error::path_file_access_error},
        {"disk: write-protected", FileFailure::interrupt(CriticalError::write_protected), file,
         error::permission_denied},
        {"device: refused", FileFailure::dos(DosError::lock_violation), device,
         error::device_io_error},
        {"device: not ready", FileFailure::interrupt(CriticalError::drive_not_ready), device,
         error::device_timeout},
        {"device: out of paper", FileFailure::interrupt(CriticalError::out_of_paper), device,
         error::out_of_paper},
        {"device: media not recognised",
         FileFailure::interrupt(CriticalError::media_not_recognised), device,
         error::device_io_error},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.condition);
        new_disk();
        disk->put_file("C:\\OUT.TXT", "", row.kind);
        open_file("O", 1, "out.txt");
        disk->fail_call(FileCall::write, row.failure);
        EXPECT_RAISES(row.code, write_line(1, std::string(600, 'a')));
        EXPECT_EQ(selected_channel(), 0);
        EXPECT_TRUE(is_channel_open(1));
        EXPECT_EQ(testing::raised_code([] { close_all(); }), 0);
    }
}

TEST_F(WriteFile, CharacterDeviceIsUnbuffered) {
    disk->put_file("C:\\OUT.TXT", "", host::FileKind::character_device);
    open_file("O", 1, "out.txt");
    write_line(1, "AB");
    EXPECT_EQ(disk->write_sizes(), (std::vector<std::size_t>{1, 1, 1, 1}));
    EXPECT_EQ(disk->calls(FileCall::truncate), 0);
}

// DOS opens an existing file on a write-protected disk for output; the failure comes at the
// first write-out, here the close.
TEST_F(WriteFile, ExistingFileOnWriteProtectedDisk) {
    disk->put_file("C:\\OUT.TXT", "old");
    disk->set_write_protected('C', true);
    EXPECT_RAISES(error::permission_denied, open_file("O", 2, "new.txt"));
    open_file("O", 1, "out.txt");
    write_line(1, "new");
    EXPECT_RAISES(error::permission_denied, close_all());
    EXPECT_FALSE(is_channel_open(1));
    EXPECT_EQ(out(), "old");
}

// A failure cancels the channel selection before a failure handler sees it, so that the
// handler's texts go to the screen.
TEST_F(WriteFile, FailureCancelsTheSelection) {
    struct SelectionSeen final : TrapHook {
        Integer selected = -1;
        void offer(const Failure&) override { selected = selected_channel(); }  // declines
    } hook;
    open_file("O", 1, "out.txt");
    disk->fail_call(FileCall::write, FileFailure::dos(DosError::access_denied));
    set_trap_hook(&hook);
    int code = testing::raised_code([] { write_line(1, std::string(600, 'a')); });
    set_trap_hook(nullptr);
    EXPECT_EQ(code, error::path_file_access_error);
    EXPECT_EQ(hook.selected, 0);
}

// Program end closes every channel; a failure on one still lets the others reach the disk.
TEST_F(WriteFile, ProgramEndClosesEveryChannel) {
    open_file("O", 1, "first.txt");
    open_file("O", 2, "second.txt");
    write_line(1, "one");
    write_line(2, "two");
    disk->fail_call(FileCall::write, FileFailure::dos(DosError::access_denied));  // channel 1
    std::vector<int> reported;
    run_end_steps(StepList::end, [&](const std::exception_ptr& failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const UntrappedFailure& untrapped) {
            reported.push_back(untrapped.failure.code);
        }
    });
    EXPECT_EQ(reported, std::vector<int>{error::path_file_access_error});
    EXPECT_FALSE(is_channel_open(1));
    EXPECT_FALSE(is_channel_open(2));
    EXPECT_EQ(*disk->contents("C:\\SECOND.TXT"), "two\r\n");
    EXPECT_EQ(disk->open_handles(), 0);
}

// A truncation that fails at the close is reported once, at that close: the channel is free
// with an empty buffer, so a second close reports nothing and the next file opened on the
// channel gets only its own bytes.
TEST_F(WriteFile, TruncationFailingAtTheCloseIsReportedOnceAndLeavesAnEmptyBuffer) {
    open_file("O", 1, "out.txt");
    write_line(1, "abc");
    disk->fail_call(FileCall::truncate, FileFailure::dos(DosError::access_denied));
    EXPECT_RAISES(error::path_file_access_error, close_all());
    EXPECT_RAISES(0, close_all());
    open_file("O", 1, "next.txt");
    write_line(1, "x");
    close_all();
    EXPECT_EQ(*disk->contents("C:\\NEXT.TXT"), "x\r\n");
    EXPECT_EQ(disk->open_handles(), 0);
}

// The same truncation failing at the write-out that a full buffer makes inside write_line: the
// channel stays open with its buffer empty, so the bytes that could not be written are not
// written later, and its close reports nothing again (512 bytes wait, the 513th finds the
// buffer full).
TEST_F(WriteFile, TruncationFailingInWriteLineLeavesTheChannelWithAnEmptyBuffer) {
    open_file("O", 1, "out.txt");
    disk->fail_call(FileCall::truncate, FileFailure::dos(DosError::access_denied));
    EXPECT_RAISES(error::path_file_access_error, write_line(1, std::string(600, 'a')));
    ASSERT_TRUE(is_channel_open(1));
    EXPECT_EQ(disk->calls(FileCall::write), 0);
    write_line(1, "x");
    EXPECT_RAISES(0, close_all());
    EXPECT_EQ(out(), "x\r\n");
    EXPECT_EQ(disk->calls(FileCall::truncate), 1);
}

}  // namespace
}  // namespace pw
