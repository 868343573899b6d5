/*
 * Checks how an open input file is cut into lines, when its end is reported, how many reads this
 * costs and which error a failed read raises. The tests put a file with chosen bytes on the
 * simulated disk, then either gather its lines through lines_of or open it as channel 1 and call
 * at_end and read_line themselves. The disk counts the read calls and keeps the size asked for in
 * each, so buffering is checked along with the text. Failures are armed on the same disk, after
 * the open and before the read they are to hit.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/files.h"
#include "tests/support/file_fixture.h"

namespace pw {
namespace {

using host::FileCall;
using testing::Lines;

class ReadFile : public testing::FileTest {};

struct ReadRow {
    const char* boundary;
    // A std::string because a row may hold a NUL: that row gives its length, 5, as a bare literal
    // would be cut off at the NUL.
    std::string bytes;
    Lines lines;
};

TEST_F(ReadFile, LineEnds) {
    // Kept apart and joined with +, because a hex escape takes in all hex digits that follow:
    // "\x1AB" in one literal would be a single escape, not Ctrl-Z and B.
    const std::string z = "\x1A";
    const ReadRow rows[] = {
        {"empty file", "", {}},
        {"Ctrl-Z first", z + "A\r\n", {}},
        {"CR LF", "A\r\nB\r\n", {"A", "B"}},
        {"last line without end", "A\r\nB", {"A", "B"}},
        {"CR alone", "A\rB\r", {"A", "B"}},
        {"Ctrl-Z after the line end hides the rest", "A\r\n" + z + "B", {"A"}},
        {"Ctrl-Z inside a line ends line and file", "AB" + z + "CD\r\nEF\r\n", {"AB"}},
        {"LF-only ends are part of one line", "A\nB\nC\n", {"A\nB\nC\n"}},
        {"CR CR LF: then an empty line", "X\r\r\n", {"X", ""}},
        {"CR LF LF B CR LF: LF and B", "X\r\n\nB\r\n", {"X", "\nB"}},
        {"LF CR does not end a line", "A\n\rB\rC", {"A\n\rB", "C"}},
        {"NUL vanishes", std::string("A\0B\r\n", 5), {"AB"}},
        {"empty lines", "\r\n\r\nA", {"", "", "A"}},
        {"bytes above 127 untranslated", "\xC4\xB3\xFF\r\n", {"\xC4\xB3\xFF"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.boundary);
        EXPECT_EQ(lines_of(row.bytes), row.lines);
    }
}

TEST_F(ReadFile, CharacterDeviceKeepsLineFeedAndCtrlZ) {
    // on a device the LF after a CR is not looked for, and 1Ah is an ordinary byte
    EXPECT_EQ(lines_of("A\r\nB\x1A\r", host::FileKind::character_device), (Lines{"A", "\nB\x1A"}));
}

TEST_F(ReadFile, AtEndAndPastTheEnd) {
    disk->put_file("C:\\IN.TXT", "A");
    open_file("I", 1, "in.txt");
    EXPECT_EQ(at_end(1), 0);
    EXPECT_EQ(at_end(1), 0);  // reads nothing away
    EXPECT_EQ(read_line(1), "A");
    EXPECT_EQ(at_end(1), -1);
    EXPECT_RAISES(error::input_past_end, read_line(1));
    int reads = disk->calls(FileCall::read);
    EXPECT_EQ(at_end(1), -1);  // once at the end, DOS is not asked again
    EXPECT_EQ(disk->calls(FileCall::read), reads);
}

TEST_F(ReadFile, EmptyFileIsAtEndAtOnce) {
    // Two literals, since A, B and C are hex digits and would otherwise become part of the escape.
    // The file has four bytes, yet at_end is true before any read_line.
    disk->put_file("C:\\IN.TXT",
                   "\x1A"
                   "ABC");
    open_file("I", 1, "in.txt");
    EXPECT_EQ(at_end(1), -1);
    EXPECT_RAISES(error::input_past_end, read_line(1));
}

TEST_F(ReadFile, LongLines) {
    std::string six_hundred(600, 'x');
    // The first buffer holds 512 of the 600 bytes, so the line is put together from two reads, 512
    // and 88.
    EXPECT_EQ(lines_of(six_hundred + "\r\nB"), (Lines{six_hundred, "B"}));

    std::string longest(max_text_length, 'y');  // 32767 = 128 pieces of 255, then 127
    EXPECT_EQ(lines_of(longest + "\r\n"), Lines{longest});

    // One byte more than the longest text, 32768 in all, so the read raises an error instead of
    // returning a shortened line.
    disk->put_file("C:\\IN.TXT", longest + "y\r\n");
    open_file("I", 1, "in.txt");
    EXPECT_RAISES(error::illegal_function_call, read_line(1));
}

TEST_F(ReadFile, LineEndAcrossBufferBoundary) {
    // the CR is byte 512, the last of the first buffer; its LF opens the second
    std::string first(511, 'a');
    EXPECT_EQ(lines_of(first + "\r\nB\r\n"), (Lines{first, "B"}));
    // These are the sizes asked for, not those received: the second read brings 4 bytes (LF, B,
    // CR, LF) and the third none, which marks the end.
    EXPECT_EQ(disk->read_sizes(), (std::vector<std::size_t>{512, 512, 512}));
}

TEST_F(ReadFile, OneReadCallPer512Bytes) {
    std::string bytes;
    for (int i = 0; i < 250; ++i) bytes += "line " + std::to_string(100 + i) + "\r\n";  // 10 each
    Lines lines = lines_of(bytes);
    EXPECT_EQ(lines.size(), 250u);
    // 2500 bytes: 4 full buffers and 452 bytes, then the read that finds the end
    EXPECT_EQ(disk->calls(FileCall::read), 6);
    for (std::size_t asked : disk->read_sizes()) EXPECT_EQ(asked, file_buffer_size);
}

TEST_F(ReadFile, WrongChannelOrMode) {
    disk->put_file("C:\\IN.TXT", "A\r\n");
    open_file("O", 2, "out.txt");
    // On a channel open for output, read_line reports the end of input, whereas at_end reports the
    // wrong mode.
    EXPECT_RAISES(error::input_past_end, read_line(2));
    EXPECT_RAISES(error::bad_file_mode, at_end(2));
    // Channel 1 is in range but closed, as in.txt is never opened here; it gets the same error as
    // the numbers out of range.
    for (Integer channel : std::initializer_list<Integer>{0, 1, 256, -1}) {
        SCOPED_TRACE(channel);
        EXPECT_RAISES(error::bad_file_name_or_number, read_line(channel));
        EXPECT_RAISES(error::bad_file_name_or_number, at_end(channel));
    }
}

struct RefusedReadRow {
    const char* condition;
    host::FileFailure failure;
    host::FileKind kind;
    int code;
};

// The error code depends on the kind of file as well as on the failure: a lock violation is
// permission_denied on a disk file but device_io_error on a device.
TEST_F(ReadFile, RefusedRead) {
    using host::CriticalError;
    using host::DosError;
    using host::FileFailure;
    const auto disk_file = host::FileKind::normal;
    const auto device = host::FileKind::character_device;
    const RefusedReadRow rows[] = {
        {"access denied", FileFailure::dos(DosError::access_denied), disk_file,
         error::path_file_access_error},
        {"lock violation", FileFailure::dos(DosError::lock_violation), disk_file,
         error::permission_denied},
        {"refused on a device", FileFailure::dos(DosError::lock_violation), device,
         error::device_io_error},
        {"drive not ready", FileFailure::interrupt(CriticalError::drive_not_ready), disk_file,
         error::disk_not_ready},
        {"device not ready", FileFailure::interrupt(CriticalError::drive_not_ready), device,
         error::device_timeout},
        {"data error", FileFailure::interrupt(CriticalError::data_error), disk_file,
         error::device_io_error},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.condition);
        disk->put_file("C:\\IN.TXT", "A\r\n", row.kind);
        open_file("I", 1, "in.txt");
        disk->fail_call(FileCall::read, row.failure);
        EXPECT_RAISES(row.code, read_line(1));
        // A failed read drops the selection but leaves the channel open, so close_all has to free
        // channel 1 before the next row opens it again.
        EXPECT_EQ(selected_channel(), 0);
        EXPECT_TRUE(is_channel_open(1));
        close_all();
    }
}

}  // namespace
}  // namespace pw
