#include "host/hex_digits.h"

#include <gtest/gtest.h>

#include <string>

#include "host/random_digits.h"

namespace host {
namespace {

TEST(HexDigits, TheLastDigitsPaddedWithZeros) {
    EXPECT_EQ(hex_digits(0x200, word_digits), "0200");
    EXPECT_EQ(hex_digits(0x1A2F, word_digits), "1A2F");
    EXPECT_EQ(hex_digits(0x12345, word_digits), "2345");  // a wider value keeps its last digits
    EXPECT_EQ(hex_digits(0xB, byte_digits), "0B");
    EXPECT_EQ(small_hex_digits(0xABCDEF, 6), "abcdef");
    EXPECT_EQ(hex_digits(0, 0), "");
}

// What small_hex_digits writes, and nothing else: a name made of them is recognised by it.
TEST(HexDigits, SmallDigitsAreRecognised) {
    for (int code = 0; code < 0x100; ++code) {
        const char c = static_cast<char>(code);
        const bool written = small_hex_digits(0x0123456789abcdef, 16).find(c) != std::string::npos;
        EXPECT_EQ(is_small_hex_digit(c), written) << code;
    }
}

TEST(RandomDigits, SmallDigitsOfTheCountAskedFor) {
    for (std::size_t count : {0, 1, 12, 16}) {
        const std::string digits = random_small_hex_digits(count);
        EXPECT_EQ(digits.size(), count);
        for (char c : digits) EXPECT_TRUE(is_small_hex_digit(c)) << digits;
    }
    // 48 random bits twice alike would be a fault, not chance.
    EXPECT_NE(random_small_hex_digits(12), random_small_hex_digits(12));
}

}  // namespace
}  // namespace host
