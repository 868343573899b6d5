// Line ends read the same wherever they fall in the 512-byte buffer: whole lines are taken
// straight out of the buffer, and every line that ends at or near its edge, or holds a NUL,
// a Ctrl-Z or an LF before its CR, byte by byte.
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

}  // namespace
}  // namespace pw
