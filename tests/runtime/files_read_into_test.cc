// Reading lines into one variable, as the boot file rewriting does: each line replaces the
// whole of the one before, longer or shorter, in place or not, and a read that fails leaves
// the variable as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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

// A line of a file with LF line ends is one line to the services, its LF bytes kept, whether
// it is read straight out of the buffer or gathered in runs (a NUL, an LF CR, a line across
// the buffer's edge); a NUL is dropped.
TEST_F(ReadInto, KeepsTheLineFeedsOfALine) {
    const std::string edge(file_buffer_size - 3, 'e');  // its CR LF lies across the edge
    struct Row {
        std::string line;
    } rows[] = {
        {"ECHO OFF"},
        {""},
        {"ONE\nTWO\nTHREE"},
        {"NEAR THE END\n "},
        {"\nLEADING"},
        {std::string("NUL\0BYTE", 8)},
        {std::string("NUL\0AND\nLF", 10)},
        {"LF\n\rCR"},
        {edge},
        {"AFTER THE EDGE"},
    };
    std::string bytes;
    for (const Row& row : rows) bytes += row.line + "\r\n";
    disk->put_file("C:\\IN.TXT", bytes);
    open_file("I", 1, "in.txt");
    String variable;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line.substr(0, 20));
        read_line_into(1, variable);
        std::string expected = row.line;
        expected.erase(std::remove(expected.begin(), expected.end(), '\0'), expected.end());
        EXPECT_EQ(variable, expected);
    }
    EXPECT_EQ(at_end(1), -1);
}

// A line of every length up to 40 bytes, with each kind of end, starting at the head of the
// buffer and at each of its last 40 places, so that its end lies before the buffer's edge, at
// it or in the next buffer: each reads whole, with the NUL after it, and the next line after
// its end.
TEST_F(ReadInto, EveryLengthAndEndWhereverTheLineStarts) {
    struct End {
        const char* bytes;
        const char* name;
    };
    const End ends[] = {{"\r\n", "CR LF"}, {"\r", "CR"}, {"\r\r\n", "CR CR LF"}, {"\n", "LF"}};
    const std::size_t edge = file_buffer_size;
    for (std::size_t start = 0; start <= 40; ++start) {
        // From the head of the buffer, then from 40 bytes before its end to its last byte.
        const std::size_t place = start == 0 ? 0 : edge - start;
        for (std::size_t length = 0; length <= 40; ++length) {
            for (const End& end : ends) {
                SCOPED_TRACE("from " + std::to_string(place) + ", length " +
                             std::to_string(length) + ", " + end.name);
                std::string line;
                for (std::size_t i = 0; i < length; ++i) line += static_cast<char>('a' + i % 26);
                // A filler line first (its CR LF included) brings the line to its place.
                const std::string filler = place == 0 ? "" : std::string(place - 2, 'f') + "\r\n";
                Lines expected;
                if (place != 0) expected.push_back(std::string(place - 2, 'f'));
                if (std::string(end.bytes) == "\n") {
                    expected.push_back(line + "\nZ");  // LF ends no line
                } else {
                    expected.push_back(line);
                    if (std::string(end.bytes) == "\r\r\n") expected.push_back("");
                    expected.push_back("Z");
                }
                disk->put_file("C:\\IN.TXT", filler + line + end.bytes + "Z\r\n");
                open_file("I", 1, "in.txt");
                String variable = "an old text longer than the shorter lines";
                Lines read;
                while (!at_end(1)) {
                    read_line_into(1, variable);
                    ASSERT_EQ(std::strlen(variable.c_str()), variable.size());
                    read.push_back(variable);
                }
                close_all();
                ASSERT_EQ(read, expected);
            }
        }
    }
}

}  // namespace
}  // namespace pw
