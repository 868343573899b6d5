// The console rules on an 80 x 25 in-memory display, cell by cell: the fit rule, wrap
// pending, new lines and the text window's scroll, control codes, locate's limits.
#include "runtime/console.h"

#include <gtest/gtest.h>

#include "runtime/errors.h"
#include "tests/support/console_host.h"
#include "tests/support/raises.h"

namespace pw {
namespace {

using host::CellPosition;
using testing::ConsoleHost;
using testing::ConsoleHostOptions;

// n must not be negative: the cast would turn it into a huge length.
std::string repeat(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

// The member screen is built before the constructor body runs, so start_console already finds the
// display it takes over.
class Console : public ::testing::Test {
  protected:
    explicit Console(ConsoleHostOptions options = {}) : screen(options) { start_console(); }
    ConsoleHost screen;
};

TEST_F(Console, StartsWhereTheSystemLeftTheCursorAndHidesIt) {
    EXPECT_EQ(screen.cursor(), (CellPosition{1, 1}));
    EXPECT_FALSE(screen.display().cursor_visible());
    print_text("ab", false);
    EXPECT_EQ(screen.row(1), "ab");
    EXPECT_EQ(screen.cursor(), (CellPosition{1, 3}));
}

// The full row leaves a wrap pending, and the line end uses it up instead of adding a second new
// line. Otherwise the cursor would end on row 3.
TEST_F(Console, RowOfExactlyWidthWithLineEndAdvancesOneRowOnly) {
    print_text(repeat('a', 80), true);
    EXPECT_EQ(screen.row(1), repeat('a', 80));
    EXPECT_EQ(screen.row(2), "");
    EXPECT_EQ(screen.cursor(), (CellPosition{2, 1}));
}

// A pending wrap is kept as column 81, one past the width. The cells left are width - column + 1,
// here 80 - 81 + 1 = 0, so even one character calls for a new line, while an empty text still
// fits.
TEST_F(Console, LastColumnLeavesWrapPendingUntilTheNextCharacter) {
    print_text(repeat('a', 80), false);
    EXPECT_EQ(screen.cursor(), (CellPosition{1, 81}));  // W + 1
    print_text("", false);                              // an empty text never moves to a new row
    EXPECT_EQ(screen.cursor(), (CellPosition{1, 81}));
    print_text("b", false);  // 1 > 0 cells left: new line first
    EXPECT_EQ(screen.row(2), "b");
    EXPECT_EQ(screen.cursor(), (CellPosition{2, 2}));
}

struct FitRow {
    int column;
    int length;
    bool new_line_first;
};

TEST_F(Console, FitRuleMovesATextThatDoesNotFitTheRestOfTheRow) {
    // A new line comes first when the text is longer than the cells left and the column is not 1.
    // From column 1 a new line would gain no room, so a text of 100 starts where it is and wraps.
    const FitRow rows[] = {
        {78, 8, true},    // 80 - 78 + 1 = 3 cells left
        {73, 8, false},   // 8 cells left: fits exactly
        {74, 8, true},    // 7 cells left
        {1, 100, false},  // from column 1 never, even when longer than a row
        {2, 79, false},   // 79 cells left
        {2, 80, true},
    };
    for (const FitRow& row : rows) {
        // Without clearing, an x from the row before could pass for the start of this text, or
        // make row 3 look used.
        clear_screen();
        locate(3, static_cast<Integer>(row.column));
        print_text(repeat('x', row.length), false);
        int start_row = row.new_line_first ? 4 : 3;
        int start_column = row.new_line_first ? 1 : row.column;
        EXPECT_EQ(screen.display().cell({start_row, start_column}).code, 'x')
            << "column " << row.column << ", length " << row.length;
        // Row 3 has to stay empty when the text moves: it goes to the next row whole, with no part
        // of it left behind.
        EXPECT_EQ(screen.row(3).empty(), row.new_line_first) << "column " << row.column;
    }
}

TEST_F(Console, TextLongerThanARowContinuesOnTheNextRows) {
    print_text(repeat('a', 80) + repeat('b', 20), false);  // 100 characters from column 1
    EXPECT_EQ(screen.row(1), repeat('a', 80));
    EXPECT_EQ(screen.row(2), repeat('b', 20));
    EXPECT_EQ(screen.cursor(), (CellPosition{2, 21}));
}

// The text window is rows 1 to 24, and row H, here 25, lies outside it. The line end on row 24
// therefore pushes "first" off the top and leaves "status" in place.
TEST_F(Console, LineEndOnWindowBottomScrollsTheWindowAndNotRowH) {
    locate(1, 1);
    print_text("first", false);
    locate(2, 1);
    print_text("second", false);
    locate(25, 1);
    print_text("status", false);
    locate(24, 1);
    print_text("last", true);
    EXPECT_EQ(screen.row(1), "second");  // rows 2..24 moved up one row
    EXPECT_EQ(screen.row(23), "last");
    EXPECT_EQ(screen.row(24), "");
    EXPECT_EQ(screen.row(25), "status");
    EXPECT_EQ(screen.cursor(), (CellPosition{24, 1}));
}

// Row H has no row below it, so its line end scrolls the window and puts the cursor on row 24,
// which the scroll has just blanked for the next text.
TEST_F(Console, LineEndOnRowHScrollsTheWindowAndGoesToRowHMinusOne) {
    locate(2, 1);
    print_text("top", false);
    locate(25, 1);
    print_text("bottom", true);
    EXPECT_EQ(screen.row(1), "top");
    EXPECT_EQ(screen.row(25), "bottom");  // row H keeps its text
    EXPECT_EQ(screen.cursor(), (CellPosition{24, 1}));
    print_text("next", false);
    EXPECT_EQ(screen.row(24), "next");
}

TEST_F(Console, WrapFromRowHContinuesOnRowHMinusOneAfterAScroll) {
    // Columns 79 and 80 are two cells, so "ab" fits exactly and stays on row 25. The scroll comes
    // with the next character, not with the filling of the row.
    locate(25, 79);
    print_text("ab", false);  // fills row 25 to column 80: wrap pending on row H
    EXPECT_EQ(screen.cursor(), (CellPosition{25, 81}));
    print_text("c", false);
    EXPECT_EQ(screen.row(24), "c");
    EXPECT_EQ(screen.text_at(25, 79, 2), "ab");
}

// Row H is what sets clear_screen apart from a printed form feed, which blanks the window and
// keeps row 25.
TEST_F(Console, ClearScreenBlanksAllRowsRowHIncluded) {
    locate(25, 1);
    print_text("status", false);
    locate(10, 10);
    print_text("middle", false);
    clear_screen();
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.row(row), "") << "row " << row;
    // A blanked cell holds code 32 with attribute 7, the same attribute that printed text gets.
    EXPECT_EQ(screen.display().cell({25, 1}), (host::Cell{32, 7}));
    EXPECT_EQ(screen.cursor(), (CellPosition{1, 1}));
}

TEST_F(Console, LocateAcceptsRowH) {
    locate(25, 1);
    EXPECT_EQ(screen.cursor(), (CellPosition{25, 1}));
    locate(1, 80);
    EXPECT_EQ(screen.cursor(), (CellPosition{1, 80}));
}

TEST_F(Console, LocateOutsideTheScreenRaisesFiveAndLeavesTheCursor) {
    // Each position lies just beyond a limit, or below both. The cursor must still read column 81
    // after every failure, so the limits have to be checked before any state changes.
    const CellPosition outside[] = {{26, 1}, {0, 1}, {1, 0}, {1, 81}, {-1, -1}};
    print_text(repeat('a', 80), false);  // wrap pending must survive a failed locate
    for (CellPosition at : outside) {
        EXPECT_RAISES(error::illegal_function_call,
                      locate(static_cast<Integer>(at.row), static_cast<Integer>(at.column)));
        EXPECT_EQ(screen.cursor(), (CellPosition{1, 81})) << at.row << "," << at.column;
    }
}

// An explicit position replaces the pending wrap. The b overwrites the last a on row 1 instead of
// opening row 2, and having filled column 80 it leaves a wrap pending again.
TEST_F(Console, LocateEndsWrapPending) {
    print_text(repeat('a', 80), false);
    locate(1, 80);
    print_text("b", false);  // 1 cell left: fits
    EXPECT_EQ(screen.text_at(1, 79, 2), "ab");
    EXPECT_EQ(screen.cursor(), (CellPosition{1, 81}));
}

TEST_F(Console, EveryCharacterGetsTheTextAttribute) {
    print_text("a", false);
    EXPECT_EQ(screen.display().cell({1, 1}), (host::Cell{'a', 7}));
}

struct ControlRow {
    const char* name;
    CellPosition from;
    std::string text;
    CellPosition cursor;
};

TEST_F(Console, ControlCodesMoveTheCursor) {
    // Tab stops stand every eight columns from 1: 1, 9, 17 and so on. From 79 the next stop is 81,
    // which is the pending wrap rather than a cell. Codes 28 to 31 only move the cursor: where a
    // step would leave the window at its first or last cell, top or bottom row, they stay and
    // never scroll.
    const ControlRow rows[] = {
        {"CR is a new line", {5, 10}, "\r", {6, 1}},
        {"LF is a new line", {5, 10}, "\n", {6, 1}},
        {"tab from column 1 goes to 9", {5, 1}, "\t", {5, 9}},
        {"tab from column 8 goes to 9", {5, 8}, "\t", {5, 9}},
        {"tab on a stop puts one blank at least", {5, 9}, "\t", {5, 17}},
        {"tab from 79 ends with wrap pending", {5, 79}, "\t", {5, 81}},
        {"11 goes home", {5, 10}, "\x0b", {1, 1}},
        {"28 moves right", {5, 10}, "\x1c", {5, 11}},
        {"28 from column W goes to the next row", {5, 80}, "\x1c", {6, 1}},
        {"28 from W on the window bottom stays", {24, 80}, "\x1c", {24, 80}},
        {"29 moves left", {5, 10}, "\x1d", {5, 9}},
        {"29 from column 1 goes to W of the row above", {5, 1}, "\x1d", {4, 80}},
        {"29 from row 1 column 1 stays", {1, 1}, "\x1d", {1, 1}},
        {"30 moves up", {5, 10}, "\x1e", {4, 10}},
        {"30 on row 1 stays", {1, 10}, "\x1e", {1, 10}},
        {"31 moves down", {5, 10}, "\x1f", {6, 10}},
        {"31 on the window bottom does not scroll", {24, 10}, "\x1f", {24, 10}},
        {"7 leaves the cursor", {5, 10}, "\a", {5, 10}},
    };
    for (const ControlRow& row : rows) {
        // A text starting with a control code is fitted too: keep it from column 1 or short.
        locate(static_cast<Integer>(row.from.row), static_cast<Integer>(row.from.column));
        // Each text is one character from column 80 or less, so at least one cell is left and the
        // fit rule adds no new line of its own. Only the code itself moves the cursor.
        print_text(row.text, false);
        EXPECT_EQ(screen.cursor(), row.cursor) << row.name;
    }
}

TEST_F(Console, TabPutsBlanks) {
    // The tab stands at column 3 and fills columns 3 to 8 with six blanks, so c lands on the stop
    // at 9.
    print_text("ab\tc", false);
    EXPECT_EQ(screen.text_at(1, 1, 9), "ab      c");
    EXPECT_EQ(screen.display().cell({1, 3}).code, 32);  // written, not left untouched
}

TEST_F(Console, FormFeedBlanksTheWindowButNotRowH) {
    locate(25, 1);
    print_text("status", false);
    locate(3, 1);
    print_text("text", false);
    // The form feed also takes the cursor home, as clear_screen does.
    print_text("\x0c", false);
    EXPECT_EQ(screen.row(3), "");
    EXPECT_EQ(screen.row(25), "status");
    EXPECT_EQ(screen.cursor(), (CellPosition{1, 1}));
}

TEST_F(Console, BellCodeAndBeepSoundTheBellOnly) {
    // Code 7 takes up no cell, so b follows a directly in column 2. It rings once and beep once
    // more, which makes two bells.
    print_text("a\ab", false);
    EXPECT_EQ(screen.row(1), "ab");
    beep();
    EXPECT_EQ(screen.display().bells(), 2);
    EXPECT_EQ(screen.cursor(), (CellPosition{1, 3}));
    EXPECT_EQ(screen.output(), "");
}

TEST_F(Console, OtherControlCodesShowAsGlyphs) {
    // The length 4 is given because the text ends in code 0, which would otherwise end the string
    // early. Each of the four codes fills one cell, so the cursor stops at column 5.
    print_text(std::string("\x08\x01\x1b\x00", 4), false);
    EXPECT_EQ(screen.display().cell({1, 1}).code, 8);
    EXPECT_EQ(screen.display().cell({1, 2}).code, 1);
    EXPECT_EQ(screen.display().cell({1, 3}).code, 27);
    EXPECT_EQ(screen.display().cell({1, 4}), (host::Cell{0, 7}));
    EXPECT_EQ(screen.cursor(), (CellPosition{1, 5}));
}

TEST_F(Console, PrintedNumbersHaveASignPositionAndATrailingBlank) {
    print_integer(5);
    print_integer(-5);
    print_number(Number(53));
    // The three numbers take 3 + 3 + 4 = 10 cells, which puts the cursor at column 11. row leaves
    // out trailing blanks, so the last one shows only in the cursor position.
    EXPECT_EQ(screen.row(1), " 5 -5  53");  // " 5 " "-5 " " 53 "
    EXPECT_EQ(screen.cursor(), (CellPosition{1, 11}));
    print_number_line(Number(0.5f));
    // The lowest 16-bit value: its positive counterpart, 32768, does not fit in 16 bits, so its
    // digits cannot come from a plain 16-bit negation.
    print_integer_line(-32768);
    EXPECT_EQ(screen.row(1), " 5 -5  53  .5");  // the line ends after " .5 "
    EXPECT_EQ(screen.row(2), "-32768");
    EXPECT_EQ(screen.cursor(), (CellPosition{3, 1}));
}

// A number goes through the same fit rule as text: no cells are left at column 81, so " 5 " starts
// row 2 and ends before column 4.
TEST_F(Console, NumberWhileWrapPendingMovesToTheNextRow) {
    print_text(repeat('a', 80), false);
    print_number(Number(5));
    EXPECT_EQ(screen.text_at(2, 1, 3), " 5 ");
    EXPECT_EQ(screen.cursor(), (CellPosition{2, 4}));
}

TEST_F(Console, NumberFitRuleCountsTheTrailingBlank) {
    locate(1, 78);
    // Without its trailing blank the number would be 3 characters and would stay on row 1.
    print_integer(53);  // " 53 " is 4 characters, 3 cells left
    EXPECT_EQ(screen.text_at(2, 1, 4), " 53 ");
}

TEST_F(Console, RestoreShowsTheCursorAtTheConsoleCursor) {
    print_text("ab", false);
    restore_console();
    EXPECT_TRUE(screen.display().cursor_visible());
    EXPECT_EQ(screen.cursor(), (CellPosition{1, 3}));
}

// The program may start with the cursor on row H, outside the window. The move into the window
// waits for the first output: one scroll, then row 24 with the column kept at 5.
TEST(ConsoleStart, OnRowHScrollsOnceBeforeTheFirstOutput) {
    ConsoleHost screen(ConsoleHostOptions{80, 25, {25, 5}});
    // Put on the display before start_console, so these cells stand for earlier screen content
    // that the console must preserve.
    screen.display().put({2, 1}, 'o', 7);  // what the screen showed before the program
    screen.display().put({25, 1}, '>', 7);
    start_console();
    EXPECT_EQ(screen.row(2), "o");  // taking over alone scrolls nothing
    print_text("hi", false);
    EXPECT_EQ(screen.row(1), "o");  // the window scrolled once
    EXPECT_EQ(screen.text_at(24, 5, 2), "hi");
    EXPECT_EQ(screen.row(25), ">");
    EXPECT_EQ(screen.cursor(), (CellPosition{24, 7}));
    print_text("!", false);  // and only once
    EXPECT_EQ(screen.row(1), "o");
}

// On a row inside the window there is nothing to make room for, so the first output scrolls
// nothing and o stays on row 6.
TEST(ConsoleStart, ElsewhereOutputContinuesAtTheCursor) {
    ConsoleHost screen(ConsoleHostOptions{80, 25, {7, 3}});
    screen.display().put({6, 1}, 'o', 7);
    start_console();
    print_text("x", false);
    EXPECT_EQ(screen.row(6), "o");
    EXPECT_EQ(screen.text_at(7, 3, 1), "x");
}

TEST(ConsoleSize, OtherSizesFollowTheSameRules) {
    ConsoleHost screen(ConsoleHostOptions{10, 4, {1, 1}});
    start_console();
    // With a height of 4, row H is 4 and the window is rows 1 to 3; row 5 is the first one
    // refused.
    EXPECT_RAISES(error::illegal_function_call, locate(5, 1));
    locate(3, 1);
    // 11 characters on the window bottom: "k" after one scroll, the line end scrolls again.
    print_text("abcdefghijk", true);
    EXPECT_EQ(screen.row(1), "abcdefghij");
    EXPECT_EQ(screen.row(2), "k");
    EXPECT_EQ(screen.row(3), "");
    EXPECT_EQ(screen.cursor(), (CellPosition{3, 1}));
}

// With standard output redirected, text goes out as bytes while the cursor calls still act on the
// screen. The flag is set before start_console runs.
class RedirectedOutput : public ::testing::Test {
  protected:
    RedirectedOutput() : screen(ConsoleHostOptions{.stdout_redirected = true}) { start_console(); }
    ConsoleHost screen;
};

TEST_F(RedirectedOutput, PrintsBytesWithCrLfLineEnds) {
    print_text(std::string("\xDA\xC4", 2), true);
    print_integer_line(5);
    // The output keeps the blank after the 5 that row would leave out on a screen.
    EXPECT_EQ(screen.output(), "\xDA\xC4\r\n 5 \r\n");  // code page 437 untranslated
    EXPECT_EQ(screen.row(1), "");
}

TEST_F(RedirectedOutput, FitRuleCountsColumnsOnTheOutput) {
    print_text(repeat('a', 78), false);
    // 78 + 8 = 86 characters would pass column 80, so CR LF goes out before the second text.
    print_text("12345678", false);  // 3 columns left
    EXPECT_EQ(screen.output(), repeat('a', 78).append("\r\n12345678"));
}

TEST_F(RedirectedOutput, TabAdvancesTheOutputColumnToTheNextMultipleOfEight) {
    // The tab is written as one byte but counted as a move to column 9. Counted as a single column
    // it would leave 79, and the 73 characters further down would not be broken off.
    print_text("\t", false);             // column 9
    print_text(repeat('b', 72), false);  // 80 - 9 + 1 = 72 columns left: fits
    print_text("", true);
    print_text("\t", false);
    print_text(repeat('c', 73), false);
    EXPECT_EQ(screen.output(),
              std::string("\t") + repeat('b', 72) + "\r\n\t\r\n" + repeat('c', 73));
}

TEST_F(RedirectedOutput, LongTextIsNotBrokenAndTheNextTextStartsANewLine) {
    // From column 1 a long text goes out whole, with no CR LF at column 80 as a screen row would
    // need. The column then stands past the width, so even one character starts a new line.
    print_text(repeat('a', 100), false);
    print_text("b", false);
    EXPECT_EQ(screen.output(), repeat('a', 100).append("\r\nb"));
}

TEST_F(RedirectedOutput, ClearScreenAndLocateActOnTheScreen) {
    print_text("abc", false);
    // locate moves only the screen cursor. If it changed the output column too, later fit
    // decisions would no longer match what has been written to the line.
    locate(5, 6);
    EXPECT_EQ(screen.cursor(), (CellPosition{5, 6}));
    print_text("d", false);  // the output column is still 4
    clear_screen();
    EXPECT_EQ(screen.output(), "abcd");
    EXPECT_EQ(screen.cursor(), (CellPosition{1, 1}));
    // The limits of locate hold here too, even though no text reaches the screen.
    EXPECT_RAISES(error::illegal_function_call, locate(0, 1));
}

// Right after the fit rule broke the line, the text it moved stands at column 1: "12345678"
// ends at column 8, so the next text has 80 - 9 + 1 = 72 columns left.
TEST(RedirectedOutputFit, AfterTheFitRuleBrokeTheLineTheNextFitCountsFromColumnOne) {
    // The two lengths lie on either side of the limit. If the column still counted the 78
    // characters before the break, the 72 would be moved to a new line as well.
    struct Row {
        int length;
        bool broken;
    } rows[] = {{72, false}, {73, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.length);
        // A new host for each row gives an empty output and a column count starting from 1.
        ConsoleHost fresh(ConsoleHostOptions{.stdout_redirected = true});
        start_console();
        print_text(repeat('a', 78), false);
        print_text("12345678", false);  // 3 columns left: broken before it
        print_text(repeat('b', row.length), false);
        EXPECT_EQ(fresh.output(), repeat('a', 78) + "\r\n12345678" + (row.broken ? "\r\n" : "") +
                                      repeat('b', row.length));
    }
}

// Redirected, the bell is a byte in the output, from beep and from a printed code 7 alike, and the
// display's own bell stays silent.
TEST_F(RedirectedOutput, BeepWritesTheBellCharacter) {
    beep();
    print_text("\a", false);
    EXPECT_EQ(screen.output(), "\a\a");
    EXPECT_EQ(screen.display().bells(), 0);
}

}  // namespace
}  // namespace pw
