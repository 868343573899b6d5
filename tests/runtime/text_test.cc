#include "runtime/text.h"

#include <gtest/gtest.h>

#include "tests/support/exact_block.h"
#include "tests/support/raises.h"

namespace pw {
namespace {

constexpr int illegal = error::illegal_function_call;

TEST(JoinText, LengthLimitIs32767) {
    String half(16383, 'a');
    EXPECT_EQ(join_text("AB", "C"), "ABC");
    EXPECT_EQ(join_text("", ""), "");
    EXPECT_EQ(text_length(join_text(half, String(16384, 'b'))), 32767);  // 16383 + 16384
    EXPECT_RAISES(illegal, join_text(half, String(16385, 'b')));         // 32768
}

TEST(JoinText, FailureLeavesTheVariableUnchanged) {
    String kept = "KEPT";
    EXPECT_RAISES(illegal, kept = join_text(kept, String(32767, 'x')));
    EXPECT_EQ(kept, "KEPT");
}

struct CompareRow {
    std::string a;
    std::string b;
    Ordering expected;
};

// Each text in a heap block of its own size, so that a read past the shorter one is caught.
TEST(CompareText, UnsignedCodesThenLength) {
    const CompareRow rows[] = {
        {"", "", Ordering::equal},
        {"Y", "Y", Ordering::equal},
        {"y", "Y", Ordering::greater},  // case matters: 121 > 89
        {"A", "AB", Ordering::less},    // the shorter start is less
        {"AB", "A", Ordering::greater},
        {"", "A", Ordering::less},
        {"A", "", Ordering::greater},
        {"\x80", "A", Ordering::greater},         // 128 > 65: codes are unsigned
        {"A\xff", "B", Ordering::less},           // the first difference decides, not the length
        {"PWTUNE", "PWTUNA", Ordering::greater},  // a difference after equal characters
        {"PATH", "PAVE", Ordering::less},
        {"PWTUNE", "PWTUNE", Ordering::equal},
        {std::string("A\0", 2), "A", Ordering::greater},  // code 0 is a character too
        {"A", std::string("A\0", 2), Ordering::less},
    };
    for (const CompareRow& row : rows) {
        testing::ExactBlock a(row.a), b(row.b);
        EXPECT_EQ(compare_text(a.view(), b.view()), row.expected) << row.a << " vs " << row.b;
    }
}

// Texts that are views into longer ones: what follows a text in memory is no part of it.
TEST(CompareText, StopsAtTheEndOfTheShorterView) {
    const std::string_view memory = "ACAB";
    EXPECT_EQ(compare_text(memory.substr(0, 1), memory.substr(2, 2)), Ordering::less);     // A, AB
    EXPECT_EQ(compare_text(memory.substr(2, 2), memory.substr(0, 1)), Ordering::greater);  // AB, A
    EXPECT_EQ(compare_text(memory.substr(0, 1), memory.substr(2, 1)), Ordering::equal);    // A, A
}

TEST(AssignText, GivesTheVariableItsOwnCopy) {
    String source = "ABC";
    String variable;
    assign_text(variable, source);
    source[0] = 'X';
    EXPECT_EQ(variable, "ABC");
}

TEST(CharText, CodesZeroTo255) {
    EXPECT_EQ(char_text(0), std::string(1, '\0'));
    EXPECT_EQ(char_text(218), "\xda");
    EXPECT_EQ(char_text(255), "\xff");
    EXPECT_RAISES(illegal, char_text(256));
    EXPECT_RAISES(illegal, char_text(-1));
}

TEST(SpaceText, CountFromZero) {
    EXPECT_EQ(space_text(0), "");
    EXPECT_EQ(space_text(3), "   ");
    EXPECT_RAISES(illegal, space_text(-1));
}

TEST(LeftText, CountBoundaries) {
    EXPECT_EQ(left_text("ABC", 0), "");
    EXPECT_EQ(left_text("ABC", 2), "AB");
    EXPECT_EQ(left_text("ABC", 3), "ABC");
    EXPECT_EQ(left_text("ABC", 5), "ABC");
    EXPECT_RAISES(illegal, left_text("ABC", -1));
}

struct MidRow {
    const char* text;
    Integer start;
    Integer count;
    const char* expected;
};

TEST(MidText, StartAndCountBoundaries) {
    const MidRow rows[] = {
        {"ABC", 1, 2, "AB"}, {"ABC", 2, 32767, "BC"},  // 32767 takes all to the end
        {"ABC", 3, 1, "C"},  {"ABC", 4, 32767, ""},    // start beyond the length
        {"ABC", 2, 0, ""},   {"", 1, 1, ""},          {"ABC", 32767, 1, ""},
    };
    for (const MidRow& row : rows)
        EXPECT_EQ(mid_text(row.text, row.start, row.count), row.expected)
            << row.text << " from " << row.start << " count " << row.count;
    EXPECT_RAISES(illegal, mid_text("ABC", 0, 1));
    EXPECT_RAISES(illegal, mid_text("ABC", -1, 1));
    EXPECT_RAISES(illegal, mid_text("ABC", 2, -1));
    EXPECT_RAISES(illegal, mid_text("", 0, 0));  // checked even when nothing would be taken
}

struct FindRow {
    const char* searched;
    const char* sought;
    Integer expected;
};

TEST(FindText, FirstOccurrenceCountedFromOne) {
    const FindRow rows[] = {
        {"A:\\ 12", " ", 4}, {"ABC", "", 1},  {"", "", 0},      {"", "A", 0},
        {"ABCABC", "CA", 3}, {"ABC", "A", 1}, {"AB", "ABC", 0}, {"ABC", "c", 0},
    };
    for (const FindRow& row : rows)
        EXPECT_EQ(find_text(row.searched, row.sought), row.expected)
            << "'" << row.sought << "' in '" << row.searched << "'";
}

TEST(UpperText, OnlyLettersAToZ) {
    EXPECT_EQ(upper_text("abz"), "ABZ");
    EXPECT_EQ(upper_text("`{@[1 ABC"), "`{@[1 ABC");        // neighbours of the letter ranges stay
    EXPECT_EQ(upper_text("\x81\xe1\xa4"), "\x81\xe1\xa4");  // code page 437 letters stay
    EXPECT_EQ(upper_text(""), "");
}

struct ContainsRow {
    std::string text;
    const char* word;
    bool expected;
};

// What find_text gives on upper_text of the text, without the copy: each row is checked
// against that too.
TEST(UpperTextContains, AsFindTextInTheTextInCapitals) {
    const ContainsRow rows[] = {
        {"path c:\\dos", "PATH", true},
        {"SET Path=C:\\", "PATH", true},
        {"rem xpwtunE 5", "PWTUNE", true},  // inside a longer word, at the very end
        {"PWTUN", "PWTUNE", false},         // shorter than the word
        {"ppPATH", "PATH", true},           // after places of either case that fail
        {"pa pat PAT", "PATH", false},
        {"\x81path", "PATH", true},  // a code page 437 letter before it
        {"path", "path", false},     // a word in small letters is in no text in capitals
        {"@`", "@", true},           // @ and ` are no letters: not each other's case
        {"`", "@", false},
        {"", "PATH", false},
        {"", "", false},  // find_text finds nothing in an empty text
        {"A", "", true},
        // The word late in the line and after many candidates of its first letter, in either
        // case, and candidates that fail.
        {"1234567PATH", "PATH", true},
        {"12345678path", "PATH", true},
        {"123456789012345Path", "PATH", true},
        {std::string(70, 'x') + "pAtH", "PATH", true},
        {"PPPPPPPPPPPPPPPPPPPATH", "PATH", true},
        {"pppppppppppppppppppppat", "PATH", false},
        {"xxxxxxxxxxxxxxxxxP", "PATH", false},
        {"\xd0\xf0\xd0"
         "ATH",
         "PATH", false},  // P and p with the high bit: no letters
    };
    for (const ContainsRow& row : rows) {
        EXPECT_EQ(upper_text_contains(row.text, row.word), row.expected)
            << "'" << row.word << "' in '" << row.text << "'";
        EXPECT_EQ(row.expected, find_text(upper_text(row.text), row.word) > 0) << row.text;
    }
}

// What a text held before it was cut, past its end and its NUL, is never taken for a part of
// it.
TEST(UpperTextContains, NothingPastTheEndOfTheText) {
    struct CutRow {
        std::string before;  // what the storage held
        std::size_t length;  // the text's length after the cut
        const char* word;
        bool expected;
    };
    const CutRow rows[] = {
        {"abcdefghPATH", 3, "P", false},
        {"abcdefghPATH", 3, "PATH", false},
        {"xxxxxxxxxxxxxP", 13, "P", false},  // the last place of the storage
        {"pppppppppppppppppppppppppppppppppp", 17, "PPP", true},
        {std::string(40, 'x') + "PATH", 38, "PATH", false},
        {"ab path cdefghijk", 7, "PATH", true},
        {"ab path cdefghijk", 6, "PATH", false},
    };
    for (const CutRow& row : rows) {
        String text = row.before;
        text.resize(row.length);
        EXPECT_EQ(upper_text_contains(text, row.word), row.expected)
            << "'" << row.word << "' in '" << text << "'";
    }
}

TEST(TrimLeft, OnlyBlanksAtTheStart) {
    EXPECT_EQ(trim_left("  A B "), "A B ");
    EXPECT_EQ(trim_left(" \tA"), "\tA");  // a tab stays, and so does what follows it
    EXPECT_EQ(trim_left("    "), "");
    EXPECT_EQ(trim_left(""), "");
    EXPECT_EQ(trim_left("A"), "A");
}

TEST(TextLength, CountsEveryByte) {
    EXPECT_EQ(text_length(""), 0);
    EXPECT_EQ(text_length(std::string("A\0B", 3)), 3);
    EXPECT_EQ(text_length(String(32767, 'x')), 32767);
}

}  // namespace
}  // namespace pw
