// The DOS calls of a whole rewriting on the in-memory disk: the file services move the boot
// file and PWTEMP.BAT in 512-byte pieces, one read or write call per piece, whatever the
// length of the lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/files/memory_file_system.h"
#include "installer/pwboot.h"
#include "runtime/files.h"
#include "tests/support/test_host.h"

namespace pwboot {
namespace {

using host::FileCall;

constexpr std::size_t piece = pw::file_buffer_size;  // 512
constexpr int passes = 3;  // no PWTUNE, no PATH, two lines or more: up to the second-line pass

// `count` lines of 16 bytes each: "ECHO 123456789" and CR LF.
std::string echo_lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "ECHO 123456789\r\n";
    return text;
}

struct CallsRow {
    const char* name;
    int lines;
    int reads_per_pass;
    std::vector<std::size_t> writes;  // the sizes of the write calls of all three passes
};

TEST(RewritingFileCalls, OneCallPer512Bytes) {
    // Reads: every pass reads the boot file of S bytes from its start, ceil(S / 512) calls that
    // bring bytes, then one that brings none and ends the file. Writes: the reference and PATH
    // passes write the S bytes again, the second-line pass S + 10 ("PWTUNE 5" and CR LF after
    // the second line); a full buffer is written when the next byte comes or at the close, so
    // a pass writing O bytes makes ceil(O / 512) calls, the last one with the rest.
    auto three = [](std::vector<std::size_t> first_two, std::vector<std::size_t> last) {
        std::vector<std::size_t> all = first_two;
        all.insert(all.end(), first_two.begin(), first_two.end());
        all.insert(all.end(), last.begin(), last.end());
        return all;
    };
    const std::vector<std::size_t> five(5, piece), six(6, piece);
    auto with = [](std::vector<std::size_t> pieces, std::size_t rest) {
        pieces.push_back(rest);
        return pieces;
    };
    const CallsRow rows[] = {
        // 187 x 16 = 2992 = 5 x 512 + 432: 6 reads with bytes + 1; 2992 + 10 = 5 x 512 + 442.
        {"2992 bytes", 187, 7, three(with(five, 432), with(five, 442))},
        // 192 x 16 = 3072 = 6 x 512 exactly: 6 + 1 reads; the sixth full buffer goes out at the
        // close; 3082 = 6 x 512 + 10 takes a seventh write.
        {"3072 bytes, a whole number of pieces", 192, 7, three(six, with(six, 10))},
        // 193 x 16 = 3088 = 6 x 512 + 16: 7 + 1 reads; 3098 = 6 x 512 + 26.
        {"3088 bytes", 193, 8, three(with(six, 16), with(six, 26))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        pw::testing::TestHost test_host;
        auto owned = std::make_unique<host::MemoryFileSystem>();
        host::MemoryFileSystem& disk = *owned;
        test_host.host().files = std::move(owned);
        const std::string boot_file = echo_lines(row.lines);
        disk.put_file("C:\\AUTOEXEC.BAT", boot_file);

        Installer installer;
        installer.boot_directory = "C:\\";
        installer.boot_file_name = "AUTOEXEC.BAT";
        installer.programmer_command = "PWTUNE 5";
        installer.rewrite_boot_file();

        std::string expected = boot_file;
        expected.insert(std::size_t{2} * 16, "PWTUNE 5\r\n");
        EXPECT_EQ(disk.contents("C:\\PWTEMP.BAT"), expected);

        EXPECT_EQ(disk.calls(FileCall::read), passes * row.reads_per_pass);
        EXPECT_EQ(
            disk.read_sizes(),
            std::vector<std::size_t>(static_cast<std::size_t>(passes * row.reads_per_pass), piece));
        EXPECT_EQ(disk.write_sizes(), row.writes);
        // Each pass cuts PWTEMP.BAT to empty once, at its first write-out.
        EXPECT_EQ(disk.calls(FileCall::truncate), passes);
        // Two files closed per pass, and PWTEMP.BAT once more after it was first created
        // (create, close, open again).
        EXPECT_EQ(disk.calls(FileCall::close), 2 * passes + 1);
        EXPECT_EQ(disk.open_handles(), 0);
    }
}

}  // namespace
}  // namespace pwboot
