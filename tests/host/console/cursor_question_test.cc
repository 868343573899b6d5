// The terminal's answer to the question for its cursor, found among the bytes that came with
// it (keys typed meanwhile stay keys). Waiting for a late answer is tested on a
// pseudo-terminal with the keyboards.
#include "host/console/cursor_question.h"

#include <gtest/gtest.h>

namespace host {
namespace {

TEST(CursorQuestion, AnswerIsTakenOutOfTheBytesThatCameWithIt) {
    struct Row {
        std::string bytes;
        std::optional<CellPosition> answer;
        std::string left;
    };
    const Row rows[] = {
        {"\x1b[24;1R", CellPosition{24, 1}, ""},
        {"ab\x1b[3;17Rcd", CellPosition{3, 17}, "abcd"},
        {"\x1b[A\x1b[5;80R", CellPosition{5, 80}, "\x1b[A"},  // Up typed before the answer
        {"\x1b[24;1", std::nullopt, "\x1b[24;1"},             // not all of it yet
        {"\x1b[24R", std::nullopt, "\x1b[24R"},               // one number: no answer
        {"\x1b[;1R", std::nullopt, "\x1b[;1R"},
    };
    for (const Row& row : rows) {
        std::string bytes = row.bytes;
        EXPECT_EQ(take_cursor_report(bytes), row.answer) << row.bytes.substr(1);
        EXPECT_EQ(bytes, row.left) << row.bytes.substr(1);
    }
}

}  // namespace
}  // namespace host
