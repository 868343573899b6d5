// The character rules: each class against the codes it holds, written out here by hand, for
// every byte and for codes beyond a byte; the ASCII case; the hexadecimal digits both ways.
#include "host/character_types.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace host {
namespace {

// The codes of the class, listed as a text of the characters themselves.
bool listed(std::string_view members, char32_t c) {
    for (char m : members)
        if (static_cast<unsigned char>(m) == c) return true;
    return false;
}

std::string all_between(unsigned char first, unsigned char last) {
    std::string members;
    for (unsigned c = first; c <= last; ++c) members += static_cast<char>(c);
    return members;
}

TEST(CharacterTypes, EachClassHoldsExactlyItsCodes) {
    const std::string c0_controls = all_between(0x00, 0x1F);
    const std::string printable =
        " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
        "abcdefghijklmnopqrstuvwxyz{|}~";
    struct Row {
        const char* name;
        bool (*test)(char32_t);
        std::string members;
    };
    const Row rows[] = {
        {"ASCII", is_ascii, all_between(0x00, 0x7F)},
        {"C0 control", is_ascii_c0_control, c0_controls},
        {"control", is_ascii_control, c0_controls + "\x7F"},
        {"printable", is_ascii_printable, printable},
        {"digit", is_ascii_digit, "0123456789"},
        {"hex digit", is_ascii_hex_digit, "0123456789ABCDEFabcdef"},
        {"capital", is_ascii_upper_alpha, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"small letter", is_ascii_lower_alpha, "abcdefghijklmnopqrstuvwxyz"},
    };
    for (const Row& row : rows) {
        for (char32_t c = 0; c < 0x100; ++c)
            EXPECT_EQ(row.test(c), listed(row.members, c)) << row.name << " " << int(c);
        // Beyond a byte: a Unicode character, and a char above 7Fh where char is signed.
        for (char32_t c : {char32_t{0x100}, char32_t{0x130}, char32_t{0xFF10}, char32_t{0x10FFFF}})
            EXPECT_FALSE(row.test(c)) << row.name << " " << int(c);
        EXPECT_FALSE(row.test('\xB0')) << row.name;
    }
}

TEST(CharacterTypes, OnlyTheAsciiLettersHaveACase) {
    for (int code = 0; code < 0x100; ++code) {
        const char c = static_cast<char>(code);
        const bool capital = code >= 'A' && code <= 'Z';
        const bool small = code >= 'a' && code <= 'z';
        EXPECT_EQ(ascii_upper(c), small ? static_cast<char>(code - 0x20) : c) << code;
        EXPECT_EQ(ascii_lower(c), capital ? static_cast<char>(code + 0x20) : c) << code;
    }
    EXPECT_TRUE(equal_ignoring_ascii_case("AutoExec.Bat", "AUTOEXEC.BAT"));
    EXPECT_TRUE(equal_ignoring_ascii_case("", ""));
    EXPECT_FALSE(equal_ignoring_ascii_case("AUTOEXEC.BAT", "AUTOEXEC.BA"));
    EXPECT_FALSE(equal_ignoring_ascii_case("@", "`"));        // 40h and 60h: no letters
    EXPECT_FALSE(equal_ignoring_ascii_case("\x82", "\x90"));  // e acute and E acute: no case
    EXPECT_FALSE(equal_ignoring_ascii_case("[", "{"));        // 5Bh and 7Bh
}

TEST(CharacterTypes, HexDigitsBothWays) {
    const std::string_view capitals = "0123456789ABCDEF";
    const std::string_view smalls = "0123456789abcdef";
    for (unsigned value = 0; value < 16; ++value) {
        EXPECT_EQ(to_ascii_hex_digit(value), capitals[value]);
        EXPECT_EQ(parse_ascii_hex_digit(capitals[value]), value);
        EXPECT_EQ(parse_ascii_hex_digit(smalls[value]), value);
    }
}

TEST(CharacterTypes, AllDigitsIsEveryByteADigit) {
    EXPECT_TRUE(is_all_ascii_digits("0123456789"));
    EXPECT_TRUE(is_all_ascii_digits(""));
    const std::string_view others[] = {
        "12a", " 1", "1 ", "-1", "1.0", "\xB2", std::string_view("1\0", 2)};
    for (std::string_view text : others) EXPECT_FALSE(is_all_ascii_digits(text)) << text;
}

}  // namespace
}  // namespace host
