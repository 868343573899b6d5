// What the terminal display sends to the terminal: cursor addressing, glyphs, the scrolling
// region for the text window, the hidden cursor; and that its dump shows only what the
// program wrote.
#include "host/console/terminal_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace host {
namespace {

class TerminalOutput : public ::testing::Test {
  protected:
    TerminalOutput() {
        if (::pipe(fds_) != 0) std::abort();
        ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    ~TerminalOutput() override {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    // A terminal that did not tell its cursor position, unless one is given.
    TerminalDisplay make(bool utf8, std::optional<CellPosition> told = std::nullopt) {
        TerminalStart start;
        if (told) start.cursor = *told;
        start.terminal_told_cursor = told.has_value();
        return TerminalDisplay(fds_[1], start, utf8);
    }
    std::string sent(TerminalDisplay& display) {
        display.flush();
        std::string bytes;
        char chunk[4096];
        for (ssize_t n; (n = ::read(fds_[0], chunk, sizeof chunk)) > 0;)
            bytes.append(chunk, static_cast<std::size_t>(n));
        return bytes;
    }

    int fds_[2];
};

TEST_F(TerminalOutput, CellsAreAddressedOnceForARunOfCharacters) {
    auto display = make(true);
    display.put({3, 5}, 'a', 7);
    display.put({3, 6}, 'b', 7);
    display.put({4, 1}, 'c', 7);
    // Autowrap off first, so that the last column never scrolls the terminal.
    EXPECT_EQ(sent(display), "\x1b[?7l\x1b[3;5Hab\x1b[4;1Hc");
}

TEST_F(TerminalOutput, TheFourCornersAreDrawn) {
    auto display = make(true);
    display.put({1, 1}, 'a', 7);
    display.put({1, 80}, 'b', 7);
    display.put({25, 1}, 'c', 7);  // row H, outside the text window
    display.put({25, 80}, 'd', 7);
    EXPECT_EQ(sent(display), "\x1b[?7l\x1b[1;1Ha\x1b[1;80Hb\x1b[25;1Hc\x1b[25;80Hd");
}

TEST_F(TerminalOutput, CursorThatTheTerminalToldNeedsNoAddressing) {
    auto display = make(true, CellPosition{7, 3});
    display.put({7, 3}, 'a', 7);
    EXPECT_EQ(sent(display), "\x1b[?7la");
}

TEST_F(TerminalOutput, CodePage437IsDrawnAsUnicodeInUtf8) {
    auto display = make(true);
    display.put({1, 1}, 218, 7);
    display.put({1, 2}, 1, 7);
    EXPECT_EQ(sent(display), "\x1b[?7l\x1b[1;1H\u250C\u263A");
}

TEST_F(TerminalOutput, WithoutUtf8FramesUseTheLineDrawingSet) {
    auto display = make(false);
    display.put({1, 1}, 218, 7);
    display.put({1, 2}, 196, 7);
    display.put({1, 3}, 'x', 7);
    display.put({1, 4}, 130, 7);  // no such glyph there
    EXPECT_EQ(sent(display), "\x1b[?7l\x1b[1;1H\x1b(0lq\x1b(Bx?");
}

TEST_F(TerminalOutput, WindowScrollsThroughTheScrollingRegion) {
    auto display = make(true);
    display.scroll_up(1, 24, 7);
    display.scroll_up(1, 24, 7);  // the region stays set
    EXPECT_EQ(sent(display),
              "\x1b[?7l\x1b[1;24r\x1b[24;1H\x1b"
              "D\x1b"
              "D");
}

TEST_F(TerminalOutput, WholeScreenScrollUsesTheWholeRegion) {
    auto display = make(true);
    display.scroll_up(1, 24, 7);
    display.scroll_up(1, 25, 7);
    EXPECT_EQ(sent(display),
              "\x1b[?7l\x1b[1;24r\x1b[24;1H\x1b"
              "D\x1b[r\x1b[25;1H\x1b"
              "D");
}

TEST_F(TerminalOutput, CursorIsHiddenAndShownAtThePlacedCell) {
    auto display = make(true);
    display.hide_cursor();
    display.place_cursor({5, 81});  // wrap pending: shown in the last column
    EXPECT_EQ(sent(display), "\x1b[?25l");
    display.show_cursor();
    EXPECT_EQ(sent(display), "\x1b[5;80H\x1b[?25h");
}

TEST_F(TerminalOutput, BlankingErasesRowsOrTheScreen) {
    auto display = make(true);
    display.blank(1, 25, 7);
    display.blank(2, 3, 7);
    EXPECT_EQ(sent(display), "\x1b[?7l\x1b[2J\x1b[2;1H\x1b[2K\x1b[3;1H\x1b[2K");
}

TEST_F(TerminalOutput, DumpShowsWhatTheProgramWroteAndBells) {
    auto display = make(true, CellPosition{2, 3});
    display.put({2, 3}, 'z', 7);
    display.bell();
    display.place_cursor({2, 4});
    std::string dump = display.dump();
    EXPECT_EQ(dump.substr(0, 81), std::string(80, ' ') + "\n");
    EXPECT_EQ(dump.substr(81, 81), "  z" + std::string(77, ' ') + "\n");
    EXPECT_EQ(dump.substr(dump.size() - 20), "\ncursor 2 4\nbells 1\n");
    EXPECT_EQ(sent(display).back(), '\a');
}

}  // namespace
}  // namespace host
