#include "host/hex_digits.h"

#include <gtest/gtest.h>

#include <string>

namespace host {
namespace {

TEST(HexDigits, TheLastDigitsPaddedWithZeros) {
    EXPECT_EQ(hex_digits(0x200, word_digits), "0200");
    EXPECT_EQ(hex_digits(0x1A2F, word_digits), "1A2F");
    EXPECT_EQ(hex_digits(0x12345, word_digits), "2345");  // a wider value keeps its last digits
    EXPECT_EQ(hex_digits(0xB, byte_digits), "0B");
    EXPECT_EQ(hex_digits(0xABCDEF, 6), "ABCDEF");
    EXPECT_EQ(hex_digits(0, 0), "");
}

}  // namespace
}  // namespace host
