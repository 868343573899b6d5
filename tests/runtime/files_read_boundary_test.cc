// Line ends read the same wherever they fall in the 512-byte buffer: whole lines are taken
// straight out of the buffer, and every line that ends at or near its edge, or holds a NUL,
// a Ctrl-Z or an LF before its CR, a run of bytes at a time, with runs of NUL passed over
// whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/files.h"
#include "tests/support/file_fixture.h"

namespace pw {
namespace {

using testing::Lines;

class ReadAcrossTheBuffer : public testing::FileTest {};

struct Row {
    const char* boundary;
    std::string bytes;
    Lines lines;
};

TEST_F(ReadAcrossTheBuffer, LineEndsAtEveryPlaceNearTheEdge) {
    const std::string z = "\x1A";
    const Row rows[] = {
        {"CR LF", "A\r\nB\r\n", {"A", "B"}},
        {"empty lines", "\r\n\r\nA\r\n", {"", "", "A"}},
        {"CR alone", "A\rB\rC", {"A", "B", "C"}},
        {"CR CR LF", "X\r\r\nY", {"X", "", "Y"}},
        {"LF after the line end begins the next line", "X\r\n\nB\r\n", {"X", "\nB"}},
        {"LF CR ends no line", "A\n\rB\rC", {"A\n\rB", "C"}},
        {"LF NUL CR ends no line either", std::string("A\n\0\rB\r\n", 7), {"A\n\rB"}},
        {"NUL vanishes", std::string("A\0B\r\nC\r\n", 8), {"AB", "C"}},
        {"Ctrl-Z right after the CR", "A\r" + z + "\nB", {"A"}},
        {"Ctrl-Z after the line end", "A\r\n" + z + "B\r\n", {"A"}},
        {"Ctrl-Z inside a line", "AB" + z + "CD\r\n", {"AB"}},
    };
    constexpr int buffer = static_cast<int>(file_buffer_size);
    for (const auto& row : rows) {
        // A short first line, taken straight out of the first buffer, then a line of filler,
        // so that the row's bytes begin from 8 bytes before the end of the first buffer to 2
        // bytes into the second.
        for (int start = buffer - 8; start <= buffer + 2; ++start) {
            SCOPED_TRACE(std::string(row.boundary) + ", from byte " + std::to_string(start));
            std::string filler(static_cast<std::size_t>(start - 5), 'f');
            Lines expected{"s", filler};
            expected.insert(expected.end(), row.lines.begin(), row.lines.end());
            EXPECT_EQ(lines_of("s\r\n" + filler + "\r\n" + row.bytes), expected);
        }
    }
}

// NUL runs of every length around a word (8 bytes) and the buffer, starting anywhere in the
// buffer, with a word and more after them: the NULs vanish, and what they stand between reads
// as if they were not there.
TEST_F(ReadAcrossTheBuffer, NulRunsOfEveryLengthVanish) {
    const std::string z = "\x1A";
    const Row rows[] = {
        {"inside a line", "A{}BCDEFGHIJ\r\n", {"ABCDEFGHIJ"}},
        {"a line of NUL alone", "A\r\n{}\r\nBCDEFGHIJ", {"A", "", "BCDEFGHIJ"}},
        {"between LF and CR: LF CR ends no line", "A\n{}\rBCDEFGHIJ\r\n", {"A\n\rBCDEFGHIJ"}},
        {"between CR and LF: the LF begins the next line",
         "A\r{}\nBCDEFGHIJ\r\n",
         {"A", "\nBCDEFGHIJ"}},
        {"before a Ctrl-Z", "A{}" + z + "BCDEFGHIJ\r\n", {"A"}},
        {"at the end of the file", "A\r\n{}", {"A", ""}},
    };
    for (const auto& row : rows) {
        for (std::size_t nuls : {1u, 7u, 8u, 9u, 511u, 512u, 513u, 2000u}) {
            for (std::size_t lead : {0u, 3u, 505u}) {
                SCOPED_TRACE(std::string(row.boundary) + ", " + std::to_string(nuls) +
                             " NULs after " + std::to_string(lead) + " bytes");
                const std::string filler(lead, 'f');
                std::string bytes = filler + "\r\n";
                bytes += row.bytes;
                bytes.replace(bytes.find("{}"), 2, std::string(nuls, '\0'));
                Lines expected{filler};
                expected.insert(expected.end(), row.lines.begin(), row.lines.end());
                EXPECT_EQ(lines_of(bytes), expected);
            }
        }
    }
}

// A file that is mostly NUL is read as any other: one call per 512 bytes.
TEST_F(ReadAcrossTheBuffer, AMostlyNulFileTakesOneReadPer512Bytes) {
    // 100 000 NULs, "PATH" CR LF and "A", 100 007 bytes: 195 calls bring 512 bytes each
    // (99 840), the 196th the last 167, the 197th none.
    EXPECT_EQ(lines_of(std::string(100'000, '\0') + "PATH\r\nA"), (Lines{"PATH", "A"}));
    EXPECT_EQ(disk->read_sizes(), std::vector<std::size_t>(197, file_buffer_size));
}

}  // namespace
}  // namespace pw
