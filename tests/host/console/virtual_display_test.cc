// The in-memory display: scrolling and blanking blocks of rows, and the screen dump.
#include "host/console/virtual_display.h"

#include <gtest/gtest.h>

namespace host {
namespace {

void put_text(VirtualDisplay& display, int row, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        display.put({row, static_cast<int>(i) + 1}, static_cast<std::uint8_t>(text[i]), 7);
}

TEST(VirtualDisplay, DumpIsRowsThenCursorThenBells) {
    VirtualDisplay display(4, 3, {1, 1});
    put_text(display, 1, "ab");
    display.put({2, 1}, 218, 7);  // a frame corner
    display.put({2, 2}, 0, 7);    // code 0 is a blank
    display.put({3, 4}, 'z', 7);
    display.place_cursor({3, 5});  // wrap pending: W + 1
    display.bell();
    display.bell();
    EXPECT_EQ(display.dump(),
              "ab  \n"
              "\u250C   \n"
              "   z\n"
              "cursor 3 5\n"
              "bells 2\n");
}

TEST(VirtualDisplay, ScrollMovesTheBlockUpAndBlanksItsLastRow) {
    VirtualDisplay display(3, 4, {1, 1});
    for (int row = 1; row <= 4; ++row) put_text(display, row, std::string(3, char('0' + row)));
    display.scroll_up(1, 3, 7);  // the text window of a 4-row screen
    EXPECT_EQ(display.row_text(1), "222");
    EXPECT_EQ(display.row_text(2), "333");
    EXPECT_EQ(display.row_text(3), "   ");
    EXPECT_EQ(display.row_text(4), "444");  // below the block: untouched
    EXPECT_EQ(display.cell({3, 1}), (Cell{32, 7}));
}

TEST(VirtualDisplay, BlankCoversFullRows) {
    VirtualDisplay display(3, 3, {1, 1});
    for (int row = 1; row <= 3; ++row) put_text(display, row, "xyz");
    display.blank(2, 3, 7);
    EXPECT_EQ(display.row_text(1), "xyz");
    EXPECT_EQ(display.row_text(2), "   ");
    EXPECT_EQ(display.row_text(3), "   ");
}

TEST(VirtualDisplay, CellsOutsideAreIgnored) {
    VirtualDisplay display(2, 2, {1, 1});
    display.put({3, 1}, 'x', 7);
    display.put({1, 3}, 'x', 7);
    display.put({0, 0}, 'x', 7);
    EXPECT_EQ(display.dump(), "  \n  \ncursor 1 1\nbells 0\n");
}

}  // namespace
}  // namespace host
