// The UTF-8 codec: the length a lead byte announces, a character decoded at each end of every
// sequence length and the forms refused, and every length appended and read back.
#include "host/utf8.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace host {
namespace {

TEST(Utf8, TheLeadByteTellsTheLength) {
    struct Row {
        unsigned first, last;  // lead bytes
        std::size_t length;
    };
    const Row rows[] = {
        {0x00, 0x7F, 1}, {0x80, 0xBF, 0},  // continuation bytes
        {0xC0, 0xC1, 0},                   // only an overlong form begins with them
        {0xC2, 0xDF, 2}, {0xE0, 0xEF, 3},
        {0xF0, 0xF4, 4}, {0xF5, 0xFF, 0},  // beyond U+10FFFF, or no form at all
    };
    for (const Row& row : rows)
        for (unsigned lead = row.first; lead <= row.last; ++lead)
            EXPECT_EQ(utf8_sequence_length(static_cast<unsigned char>(lead)), row.length) << lead;
}

TEST(Utf8, DecodesTheShortestFormOnly) {
    struct Row {
        std::string_view bytes;
        std::optional<char32_t> character;  // nothing: refused, the place unmoved
    };
    const Row rows[] = {
        {std::string_view("\0", 1), U'\0'},
        {"\x7F", U'\x7F'},
        {"\xC2\x80", U'\x80'},
        {"\xDF\xBF", U'\u07FF'},
        {"\xE0\xA0\x80", U'\u0800'},
        {"\xED\x9F\xBF", U'\uD7FF'},  // the last before the surrogates
        {"\xEE\x80\x80", U'\uE000'},  // the first after them
        {"\xEF\xBF\xBF", U'\uFFFF'},
        {"\xF0\x90\x80\x80", U'\U00010000'},
        {"\xF4\x8F\xBF\xBF", U'\U0010FFFF'},
        {"\xC1\xBF", std::nullopt},          // 7Fh in two bytes
        {"\xE0\x9F\xBF", std::nullopt},      // 7FFh in three
        {"\xF0\x8F\xBF\xBF", std::nullopt},  // FFFFh in four
        {"\xED\xA0\x80", std::nullopt},      // the first surrogate
        {"\xED\xBF\xBF", std::nullopt},      // the last
        {"\xF4\x90\x80\x80", std::nullopt},  // U+110000
        {"\xC3", std::nullopt},              // cut short
        {"\xE2\x96", std::nullopt},
        {"\xC3(", std::nullopt},  // a continuation that is none
        {"\xE2\x96\xC3", std::nullopt},
        {"\x80", std::nullopt},
    };
    for (const Row& row : rows) {
        const std::string text = "A" + std::string(row.bytes) + "Z";
        std::size_t at = 1;
        EXPECT_EQ(decode_utf8(text, at), row.character) << testing::PrintToString(row.bytes);
        EXPECT_EQ(at, row.character ? 1 + row.bytes.size() : 1u)
            << testing::PrintToString(row.bytes);
    }
}

TEST(Utf8, EveryLengthAppendedReadsBack) {
    for (char32_t c : {U'\0', U'A', U'\x7F', U'\x80', U'\u00E9', U'\u07FF', U'\u0800', U'\u2591',
                       U'\uFFFF', U'\U00010000', U'\U0001F600', U'\U0010FFFF'}) {
        std::string bytes = "x";
        append_utf8(bytes, c);
        const std::size_t expected_length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        EXPECT_EQ(bytes.size(), 1 + expected_length) << int(c);
        EXPECT_EQ(utf8_sequence_length(static_cast<unsigned char>(bytes[1])), expected_length);
        std::size_t at = 1;
        EXPECT_EQ(decode_utf8(bytes, at), c) << int(c);
        EXPECT_EQ(at, bytes.size());
    }
}

}  // namespace
}  // namespace host
