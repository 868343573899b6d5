/*
 * Checks how the bytes of a DOS boot file are read: cut into lines, judged line by line for the
 * programmer's name, and made printable. dos_lines stops at the first Ctrl-Z, and
 * has_text_after_end_mark tells whether something is lost by that. The three line predicates are
 * tested side by side because a line can mention the programmer without running it.
 */
#include "deploy/dos_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace deploy {
namespace {

using Lines = std::vector<std::string>;

TEST(DosLines, LineEndsEndOfTextMarkAndNulBytes) {
    struct Row {
        std::string bytes;
        Lines lines;
    };
    // CR LF counts as one line end, and so does a lone CR or a lone LF. NUL bytes are dropped from
    // the line, and the row that has one gives its length, 7, since the string would otherwise
    // stop at the NUL.
    const Row rows[] = {
        {"", {}},
        {"ECHO OFF\r\nPATH C:\\DOS\r\n", {"ECHO OFF", "PATH C:\\DOS"}},
        {"ECHO OFF\nPATH C:\\DOS\n", {"ECHO OFF", "PATH C:\\DOS"}},  // written on Linux
        {"A\rB\r", {"A", "B"}},
        {"A\r\n\r\nB", {"A", "", "B"}},  // an empty line, and a last line without its end
        {"A\n\rB", {"A", "", "B"}},      // LF CR is two line ends
        {"\r\n", {""}},
        {"A\r\nB\x1A\r\nC\r\n", {"A", "B"}},  // the text ends at the first Ctrl-Z
        {std::string("EC\0HO\r\n", 7), {"ECHO"}},
        {"  \r\n", {"  "}},  // a line of blanks is a line with characters
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.bytes));
        EXPECT_EQ(dos_lines(row.bytes), row.lines);
    }
}

TEST(DosLines, TextAfterTheEndOfTextMark) {
    EXPECT_FALSE(has_text_after_end_mark("ECHO OFF\r\n"));
    EXPECT_FALSE(has_text_after_end_mark("ECHO OFF\r\n\x1A"));
    // The length 7 keeps the final NUL. More end marks, line ends, blanks and NULs after the first
    // mark do not count as text.
    EXPECT_FALSE(has_text_after_end_mark(std::string("A\x1A\x1A\r\n \0", 7)));
    EXPECT_TRUE(has_text_after_end_mark("ECHO OFF\r\n\x1APATH C:\\DOS\r\n"));
}

TEST(ProgrammerLines, MentionsAndCommandsAndComments) {
    struct Row {
        const char* line;
        bool mentions;
        bool command;
        bool comment;
    };
    // A command has the programmer as its first word, after blanks, an @ or a path, in either case
    // and with or without .EXE. A slash ends the name as a blank does. Behind IF, LH or SET it is
    // a mention and no command.
    const Row rows[] = {
        {"PWTUNE 5", true, true, false},
        {"pwtune", true, true, false},
        {"C:\\OLD\\pwtune 12", true, true, false},
        {"@PWTUNE.EXE 5 >NUL", true, true, false},
        {"  PWTUNE/5", true, true, false},
        {"PATH C:\\DOS;C:\\PWTUNE", true, false, false},
        {"SET PWTUNE=5", true, false, false},
        {"IF EXIST PWTUNE.EXE PWTUNE 5", true, false, false},
        {"LH PWTUNE 5", true, false, false},
        {"PWTUNEX 5", true, false, false},  // inside a longer word it is mentioned only
        {"REM PWTUNE 3", true, false, true},
        {"rem pwtune", true, false, true},
        {":: PWTUNE 3", true, false, true},
        {"REMARK PWTUNE", true, false, false},
        {"PWTUN 5", false, false, false},
        {"ECHO OFF", false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(mentions_programmer(row.line), row.mentions);
        EXPECT_EQ(is_programmer_command(row.line), row.command);
        EXPECT_EQ(is_comment(row.line), row.comment);
    }
}

TEST(ShownLine, EveryCodeIsAGlyphAndNoneActsOnTheTerminal) {
    EXPECT_EQ(shown_line("ECHO OFF"), "ECHO OFF");
    EXPECT_EQ(shown_line("\x1B[2J"), "\u2190[2J");  // ESC shows as its arrow
    // Byte 0x81 is u with diaeresis in the DOS code page 437, and the result holds it as Unicode
    // text.
    EXPECT_EQ(shown_line("C:\\\x81"), "C:\\\u00FC");
}

}  // namespace
}  // namespace deploy
