// What the terminal display sends to the terminal: cursor addressing, glyphs, the scrolling
// region for the text window, the hidden cursor; and that its dump shows only what the
// program wrote.
#include "host/console/terminal_display.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/console/terminal_restore.h"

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

    // What restore_terminal writes to standard output, caught in the pipe.
    std::string written_by_restore() {
        std::fflush(stdout);
        int kept = ::dup(STDOUT_FILENO);
        ::dup2(fds_[1], STDOUT_FILENO);
        restore_terminal();
        ::dup2(kept, STDOUT_FILENO);
        ::close(kept);
        std::string bytes;
        char chunk[256];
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

// Without UTF-8 the control codes 1 to 31 that are shown as glyphs have only one look-alike in
// the line-drawing set, the diamond of code 4; the others are drawn as "?".
TEST_F(TerminalOutput, WithoutUtf8TheLowCodesAreQuestionMarksButTheDiamond) {
    auto display = make(false);
    for (int code = 1; code <= 31; ++code)
        display.put({1, code}, static_cast<std::uint8_t>(code), 7);
    EXPECT_EQ(sent(display), "\x1b[?7l\x1b[1;1H???\x1b(0`\x1b(B" + std::string(27, '?'));
}

// The bytes a signal's end writes to standard output to give the terminal back: autowrap on,
// the cursor shown, and, without UTF-8, the line-drawing set switched off, for a signal may
// come while frame characters are being written.
TEST_F(TerminalOutput, ResetForASignalLeavesTheLineDrawingSetWithoutUtf8) {
    struct Row {
        bool utf8;
        const char* reset;
    };
    const Row rows[] = {
        {false, "\x1b[?7h\x1b(B\x1b[?25h"},
        {true, "\x1b[?7h\x1b[?25h"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.utf8 ? "UTF-8" : "no UTF-8");
        auto display = make(row.utf8);
        display.hide_cursor();
        display.put({1, 1}, 218, 7);
        sent(display);
        EXPECT_EQ(written_by_restore(), row.reset);
    }
}

// A mode that bytes still in the buffer give back stays in the reset until they are written:
// a signal drops the buffer, and the terminal would keep the mode.
TEST_F(TerminalOutput, ResetKeepsWhatTheBufferGivesBackUntilItIsWritten) {
    auto display = make(true);
    display.hide_cursor();
    display.put({1, 1}, 'a', 7);
    display.scroll_up(1, 24, 7);
    sent(display);
    display.show_cursor();
    display.scroll_up(1, 25, 7);  // the whole screen's region again
    EXPECT_EQ(written_by_restore(),
              "\x1b"
              "7\x1b[r\x1b"
              "8\x1b[?7h\x1b[?25h");
    sent(display);
    EXPECT_EQ(written_by_restore(), "\x1b[?7h");
}

// What a continue draws: every cell, then the scrolling region, the cursor and autowrap as the
// display has them (the stop gave them back).
TEST_F(TerminalOutput, RepaintDrawsEveryCellWithTheModesOfTheDisplay) {
    struct Row {
        bool utf8;
        const char* second_row;
    };
    const Row rows[] = {
        {true, "\x1b[2;1H  \u250C"},
        {false, "\x1b[2;1H  \x1b(0l\x1b(B"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.utf8 ? "UTF-8" : "no UTF-8");
        TerminalStart start;
        start.width = 3;
        start.height = 3;
        TerminalDisplay display(fds_[1], start, row.utf8);
        display.scroll_up(1, 2, 7);
        display.put({1, 1}, 'a', 7);
        display.put({2, 3}, 218, 7);
        display.hide_cursor();
        sent(display);
        repaint_terminal_display();
        EXPECT_EQ(sent(display), std::string("\x1b[?7l\x1b[1;1Ha  ") + row.second_row +
                                     "\x1b[3;1H   \x1b[1;2r\x1b[?25l");
    }
}

// Bytes in the buffer were made for the terminal as the display last left it: a continue then
// leaves the repaint to the display's next operation, which draws it in their place.
TEST_F(TerminalOutput, RepaintWithBytesInTheBufferComesWithTheNextOperation) {
    TerminalStart start;
    start.width = 2;
    start.height = 2;
    TerminalDisplay display(fds_[1], start, true);
    display.put({1, 1}, 'a', 7);
    sent(display);
    display.put({1, 2}, 'b', 7);
    repaint_terminal_display();
    std::string now;
    char chunk[256];
    for (ssize_t n; (n = ::read(fds_[0], chunk, sizeof chunk)) > 0;)
        now.append(chunk, static_cast<std::size_t>(n));
    EXPECT_EQ(now, "");
    EXPECT_EQ(sent(display), "\x1b[?7l\x1b[1;1Hab\x1b[2;1H  \x1b[?25h");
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

// Every frame character, single and double, on a terminal without UTF-8: the VT100
// line-drawing letter of its look-alike (corners l k m j, lines q x, crossing n, tees t u v w),
// the double lines drawn as the single ones; 206, the double crossing, is n.
TEST_F(TerminalOutput, WithoutUtf8EveryFrameCharacterIsItsLineDrawingLetter) {
    const std::uint8_t single[] = {218, 191, 192, 217, 196, 179, 197, 195, 180, 193, 194};
    const std::uint8_t twofold[] = {201, 187, 200, 188, 205, 186, 206, 204, 185, 202, 203};
    auto display = make(false);
    int column = 1;
    for (const auto* set : {single, twofold})
        for (int i = 0; i < 11; ++i) display.put({1, column++}, set[i], 7);
    EXPECT_EQ(sent(display), "\x1b[?7l\x1b[1;1H\x1b(0lkmjqxntuvwlkmjqxntuvw\x1b(B");
}

// A printed code 8 is no backspace: like every code from 0 to 31 that does not act, it is shown
// as its glyph (the inverse bullet), and the terminal's cursor moves one cell right, so the
// next cell needs no addressing; the terminal never gets the byte 8.
TEST_F(TerminalOutput, CodeEightIsAGlyphAndTheCursorMovesRight) {
    struct Row {
        bool utf8;
        std::string sent;
    } rows[] = {
        {true, "\x1b[?7l\x1b[3;1H\u25D8a"},
        {false, "\x1b[?7l\x1b[3;1H?a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.utf8 ? "UTF-8" : "no UTF-8");
        auto display = make(row.utf8);
        display.put({3, 1}, 8, 7);
        display.put({3, 2}, 'a', 7);
        EXPECT_EQ(sent(display), row.sent);
        // Row 3 starts after two rows of 80 cells and their line ends: 2 x 81 = 162.
        EXPECT_EQ(display.dump().substr(162, 4), "\u25D8a");
    }
}

}  // namespace
}  // namespace host
