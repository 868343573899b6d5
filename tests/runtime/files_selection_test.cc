// A read or a write selects its channel for that one operation only: once it has returned,
// no channel is selected, whichever way the line was read or written.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "runtime/files.h"
#include "tests/support/file_fixture.h"

namespace pw {
namespace {

class ChannelSelection : public testing::FileTest {};

struct OperationRow {
    const char* operation;
    std::function<void()> call;
};

TEST_F(ChannelSelection, EndsWithEveryOperationThatReturns) {
    // A short line taken out of the buffer, a long one gathered in runs across its end, and
    // the same twice more for read_line_into.
    const std::string longer(600, 'x');
    disk->put_file("C:\\IN.TXT", "A\r\n" + longer + "\r\nB\r\n" + longer + "\r\n");
    open_file("I", 1, "in.txt");
    open_file("O", 2, "out.txt");
    String variable;
    const OperationRow rows[] = {
        {"at_end", [] { at_end(1); }},
        {"read_line, from the buffer", [] { read_line(1); }},
        {"read_line, in runs", [] { read_line(1); }},
        {"read_line_into, from the buffer", [&] { read_line_into(1, variable); }},
        {"read_line_into, in runs", [&] { read_line_into(1, variable); }},
        {"at_end at the end", [] { at_end(1); }},
        {"write_line, kept in the buffer", [] { write_line(2, "short"); }},
        {"write_line, the buffer written out", [&] { write_line(2, longer); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.operation);
        row.call();
        EXPECT_EQ(selected_channel(), 0);
    }
    EXPECT_EQ(variable, longer);
}

}  // namespace
}  // namespace pw
