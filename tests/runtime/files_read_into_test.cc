// Reading lines into one variable, as the boot file rewriting does: each line replaces the
// whole of the one before, longer or shorter, in place or not, and a read that fails leaves
// the variable as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "runtime/errors.h"
#include "runtime/files.h"
#include "tests/support/file_fixture.h"

namespace pw {
namespace {

using testing::Lines;

class ReadInto : public testing::FileTest {};

TEST_F(ReadInto, EachLineReplacesTheWholeVariable) {
    // Lengths around the 8- and 16-byte copies and the in-place storage of a short string,
    // growing and shrinking; one line of 300 bytes also crosses the buffer edge.
    const Lines lines{"ABCDEFGHIJKLMNOPQRS",
                      "",
                      "A",
                      "ABC",
                      "ABCD",
                      "ABCDEFG",
                      "ABCDEFGH",
                      "ABCDEFGHIJKLMNOP",
                      "AB",
                      std::string(300, 'x'),
                      "ABCDEFGHIJKLMNOPQ",
                      "ABCDEFGHIJKLMNO",
                      "Q"};
    std::string bytes;
    for (const auto& line : lines) bytes += line + "\r\n";
    disk->put_file("C:\\IN.TXT", bytes);
    open_file("I", 1, "in.txt");
    String variable = "old text";
    Lines read;
    while (!at_end(1)) {
        read_line_into(1, variable);
        read.push_back(variable);
    }
    EXPECT_EQ(read, lines);
    EXPECT_RAISES(error::input_past_end, read_line_into(1, variable));
    EXPECT_EQ(variable, "Q");
}

// The answer that tells a line of a file with LF line ends: whether the line holds an LF, for
// lines read straight out of the buffer and for those gathered in runs (a NUL, an LF CR, a
// line across the buffer's edge).
TEST_F(ReadInto, TellsWhetherTheLineHoldsALineFeed) {
    const std::string edge(file_buffer_size - 3, 'e');  // its CR LF lies across the edge
    struct Row {
        std::string line;
        bool holds_line_feed;
    } rows[] = {
        {"ECHO OFF", false},
        {"", false},
        {"ONE\nTWO\nTHREE", true},
        {"NEAR THE END\n ", true},
        {"\nLEADING", true},
        {std::string("NUL\0BYTE", 8), false},
        {std::string("NUL\0AND\nLF", 10), true},
        {"LF\n\rCR", true},
        {edge, false},
        {"AFTER THE EDGE", false},
    };
    std::string bytes;
    for (const Row& row : rows) bytes += row.line + "\r\n";
    disk->put_file("C:\\IN.TXT", bytes);
    open_file("I", 1, "in.txt");
    String variable;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line.substr(0, 20));
        EXPECT_EQ(read_line_into(1, variable), row.holds_line_feed);
        std::string expected = row.line;
        expected.erase(std::remove(expected.begin(), expected.end(), '\0'), expected.end());
        EXPECT_EQ(variable, expected);
    }
    EXPECT_EQ(at_end(1), -1);
}

}  // namespace
}  // namespace pw
