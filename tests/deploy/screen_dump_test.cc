/*
 * Checks how the end of a pwboot run is recognised from what it left on the screen or printed to a
 * pipe. A dump goes through parse_screen_dump into a Screen and then to ending_of, while printed
 * text goes straight to ending_of_printed. Both give an Ending with its kind, an error code and a
 * line of text. The dumps are built here by dump, which places texts on a blank grid.
 */
#include "deploy/screen_dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace deploy {
namespace {

struct Text {
    int row;  // from 1
    int column;
    std::string text;
};

// A dump of a screen of `columns` x `rows` blanks with the texts put in, as pwboot writes it
// (a text that reaches the last column goes on in the next row).
std::string dump(const std::vector<Text>& texts, int columns = 80, int rows = 25) {
    std::vector<std::string> cells(static_cast<std::size_t>(rows),
                                   std::string(static_cast<std::size_t>(columns), ' '));
    for (const Text& text : texts) {
        // Texts are placed from 1 and the grid is indexed from 0.
        int row = text.row - 1, column = text.column - 1;
        for (char c : text.text) {
            // The column is tested before a character is put, so a text that just fills a row does
            // not move on. On 32 columns the 51 characters of "Can not copy your..." break after
            // 32, inside the word "file". A text must end within the last row, as the grid does
            // not grow.
            if (column == columns) column = 0, ++row;
            cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column++)] = c;
        }
    }
    std::string out;
    for (const std::string& row : cells) out += row + "\n";
    // parse_screen_dump needs these two lines after the rows, and the last line end as well.
    return out + "cursor 1 1\nbells 0\n";
}

const std::vector<Text> confirmation = {
    {7, 15, "Any old reference to PWTUNE is removed and the "},
    {8, 15, "command PWTUNE 5 is added to C:\\AUTOEXEC.BAT"},
    {10, 15, "   The program PWTUNE.EXE will be copied to C:\\"},
    {23, 1, "Press any key to continue   "}};

// A dump that does not parse is a failure here, and the default Ending lets the caller go on
// without reading an empty optional.
Ending ending_of_dump(const std::string& text) {
    std::optional<Screen> screen = parse_screen_dump(text);
    EXPECT_TRUE(screen.has_value());
    return screen ? ending_of(*screen) : Ending{};
}

TEST(ScreenDump, EachEndingOfPwboot) {
    using Kind = Ending::Kind;
    struct Row {
        const char* name;
        std::string dump;
        Kind kind;
        int code;
    };
    // On 40 columns the first text has room for 26 of its 47 characters from column 15, and the
    // other 21 go to the start of row 8. The second text then begins at column 15 of that row and
    // covers the last 7 of them, so the first sentence cannot be found whole. The long reports
    // differ from the short one by the sentence about the copy, which on 32 columns runs over two
    // rows.
    const Row rows[] = {
        {"completion", dump(confirmation), Kind::completion, 0},
        // 40 columns: the confirmation's lines run over each other, the end of the line stays.
        {"completion on 40 columns",
         dump({{7, 15, "Any old reference to PWTUNE is removed and the "},
               {8, 15, "command PWTUNE 5 is added to C:\\AUTOEXEC.BAT"},
               {23, 1, "Press any key to continue"}},
              40),
         Kind::completion, 0},
        {"cancellation",
         dump({{1, 1, "The normal installation has been terminated.  No changes"},
               {15, 1, "Press any key to continue   "}}),
         Kind::cancellation, 0},
        {"usage", dump({{1, 1, "you must run PWDEPLOY"}}), Kind::usage, 0},
        {"short report", dump({{1, 1, "Unexpected error number  61 "}}), Kind::short_report, 61},
        {"long report",
         dump({{1, 1, "Unexpected error number  70 "},
               {4, 1, "Can not copy your Autoexec.BAT file to the A: drive"}}),
         Kind::long_report, 70},
        {"long report on 32 columns",
         dump({{1, 1, "Unexpected error number  75 "},
               {4, 1, "Can not copy your Autoexec.BAT file to the A: drive"}},
              32),
         Kind::long_report, 75},
        // The screen before the answer, as a run killed at its question leaves it.
        {"the question", dump({{20, 20, "Is it ok to modify the Autoexec.BAT file?"}}), Kind::other,
         0},
        {"a run-time error report",
         dump({{8, 1, "Illegal function call in line 0 of module PWBOOT"}}, 80, 9), Kind::other, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Ending ending = ending_of_dump(row.dump);
        EXPECT_EQ(ending.kind, row.kind);
        EXPECT_EQ(ending.code, row.code);
    }
}

// What pwboot prints to a pipe: its screens one after the other, CR LF line ends.
TEST(ScreenDump, TheEndingFromWhatWasPrinted) {
    using Kind = Ending::Kind;
    const std::string information =
        "Tarvik Labs   Portwise Tri Selftuner   INSTALLATION\r\n"
        "Is it ok to modify the Autoexec.BAT file?\r\nPress  Y   or  N  ";
    const std::string confirmation =
        "Any old reference to PWTUNE is removed and the \r\ncommand PWTUNE 5 is added to "
        "C:\\AUTOEXEC.BAT\r\n   The program PWTUNE.EXE will be copied to C:\\";
    struct Row {
        const char* name;
        std::string printed;
        Kind kind;
        int code;
    };
    // Earlier screens stay in the printed text, so the confirmation is there in the report rows
    // too and does not by itself mean completion. The error that comes after it decides.
    const Row rows[] = {
        {"completion", information + confirmation + "\r\n\r\nPress any key to continue   ",
         Kind::completion, 0},
        {"cancellation",
         information + "The normal installation has been terminated.  No changes\r\n" +
             "Press any key to continue   ",
         Kind::cancellation, 0},
        {"a report after the confirmation",
         information + confirmation + "Unexpected error number  61 \r\n\r\n\r\n",
         Kind::short_report, 61},
        {"the long report",
         information + confirmation +
             "Unexpected error number  70 \r\n\r\n\r\nCan not copy "
             "your Autoexec.BAT file to the A: drive\r\n",
         Kind::long_report, 70},
        {"the question only", information, Kind::other, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Ending ending = ending_of_printed(row.printed);
        EXPECT_EQ(ending.kind, row.kind);
        EXPECT_EQ(ending.code, row.code);
    }
    // For printed text the line is the last one, where the run stopped, without its trailing
    // blanks.
    EXPECT_EQ(ending_of_printed(information).line, "Press  Y   or  N");
}

TEST(ScreenDump, AnUnknownScreenNamesItsFirstLine) {
    // The seven blank rows above the message are skipped, and the blanks after it are cut off.
    Ending ending = ending_of_dump(
        dump({{8, 1, "Illegal function call in line 0 of module PWBOOT   "}}, 80, 9));
    EXPECT_EQ(ending.line, "Illegal function call in line 0 of module PWBOOT");
}

TEST(ScreenDump, SizeFromTheDump) {
    std::string text;
    // The bar takes three bytes in UTF-8, so a row is 33 bytes long but 31 columns wide.
    for (int row = 0; row < 22; ++row) text += "\u2502" + std::string(30, ' ') + "\n";
    std::optional<Screen> screen = parse_screen_dump(text + "cursor 1 1\nbells 0\n");
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->columns, 31);  // characters, not bytes
    EXPECT_EQ(screen->rows.size(), 22u);
}

TEST(ScreenDump, WhatIsNoDumpIsRefused) {
    EXPECT_FALSE(parse_screen_dump(""));
    // Rows without the cursor and bells lines are no dump.
    EXPECT_FALSE(parse_screen_dump("a\nb\n"));
    EXPECT_FALSE(parse_screen_dump("row\ncursor 1 1\nbells 0"));  // its last line cut
    EXPECT_FALSE(parse_screen_dump("cursor 1 1\nbells 0\n"));     // no rows
}

}  // namespace
}  // namespace deploy
