// Reading lines into one variable, as the boot file rewriting does: each line replaces the
// whole of the one before, longer or shorter, in place or not, and a read that fails leaves
// the variable as it was.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pw
