// The bytes terminals send for their keys, decoded into PC keys.
#include "host/console/key_decoder.h"

#include <gtest/gtest.h>

namespace host {
namespace {

Key character(int code) {
    return Key{static_cast<std::uint8_t>(code), 0};
}
Key extended(int scan) {
    return Key{0, static_cast<std::uint8_t>(scan)};
}

struct SequenceRow {
    const char* name;
    std::string bytes;
    Key key;
};

TEST(KeyDecoder, CompleteSequencesGiveTheirKey) {
    const SequenceRow rows[] = {
        {"letter", "y", character('y')},
        {"capital", "Y", character('Y')},
        {"Enter", "\r", character(13)},
        {"Ctrl-C", "\x03", character(3)},
        {"Tab", "\t", character(9)},
        {"Backspace as DEL", "\x7f", character(8)},
        {"Ctrl-@", std::string(1, '\0'), extended(3)},
        {"e acute", "\xC3\xA9", character(130)},         // U+00E9 is code 130
        {"box corner", "\xE2\x94\x8C", character(218)},  // U+250C
        {"Up", "\x1b[A", extended(72)},
        {"Down", "\x1b[B", extended(80)},
        {"Right", "\x1b[C", extended(77)},
        {"Left", "\x1b[D", extended(75)},
        {"Up, application mode", "\x1bOA", extended(72)},
        {"Home", "\x1b[H", extended(71)},
        {"End", "\x1b[F", extended(79)},
        {"Home, SS3", "\x1bOH", extended(71)},
        {"Home, VT", "\x1b[1~", extended(71)},
        {"Home, rxvt", "\x1b[7~", extended(71)},
        {"End, VT", "\x1b[4~", extended(79)},
        {"End, rxvt", "\x1b[8~", extended(79)},
        {"Ins", "\x1b[2~", extended(82)},
        {"Del", "\x1b[3~", extended(83)},
        {"PgUp", "\x1b[5~", extended(73)},
        {"PgDn", "\x1b[6~", extended(81)},
        {"F1", "\x1bOP", extended(59)},
        {"F2", "\x1bOQ", extended(60)},
        {"F3", "\x1bOR", extended(61)},
        {"F4", "\x1bOS", extended(62)},
        {"F1, VT", "\x1b[11~", extended(59)},
        {"F5", "\x1b[15~", extended(63)},
        {"F6", "\x1b[17~", extended(64)},
        {"F9", "\x1b[20~", extended(67)},
        {"F10", "\x1b[21~", extended(68)},
        {"F11", "\x1b[23~", extended(133)},
        {"F12", "\x1b[24~", extended(134)},
        {"F1, Linux console", "\x1b[[A", extended(59)},
        {"F5, Linux console", "\x1b[[E", extended(63)},
        {"Shift-Tab", "\x1b[Z", extended(15)},
        {"Shift-F1", "\x1b[1;2P", extended(84)},
        {"Ctrl-F10", "\x1b[21;5~", extended(103)},
        {"Alt-F12", "\x1b[24;3~", extended(140)},
        {"Ctrl-Left", "\x1b[1;5D", extended(115)},
        {"Alt before Ctrl", "\x1b[1;7A", extended(152)},  // 7 = 1 + Alt 2 + Ctrl 4
        {"Shift-Up keeps Up", "\x1b[1;2A", extended(72)},
        {"Alt-Y", "\x1by", extended(21)},
        {"Alt-Q", "\x1bQ", extended(16)},
        {"Alt-M", "\x1bm", extended(50)},
        {"Alt-1",
         "\x1b"
         "1",
         extended(120)},
        {"keypad Enter", "\x1bOM", character(13)},
    };
    for (const SequenceRow& row : rows) {
        DecodedKey decoded = decode_key(row.bytes, false);
        EXPECT_EQ(decoded.length, row.bytes.size()) << row.name;
        ASSERT_TRUE(decoded.key.has_value()) << row.name;
        EXPECT_EQ(*decoded.key, row.key) << row.name << ": got " << int(decoded.key->character)
                                         << "," << int(decoded.key->scan_code);
    }
}

TEST(KeyDecoder, OnlyTheFirstKeyOfTheBytesIsTaken) {
    DecodedKey decoded = decode_key("\x1b[Ax", false);
    EXPECT_EQ(decoded.length, 3u);
    EXPECT_EQ(decoded.key, extended(72));
    EXPECT_EQ(decode_key("ab", false).length, 1u);
}

struct PrefixRow {
    const char* name;
    std::string bytes;
    Key key_when_complete;
    std::size_t length_when_complete;
};

TEST(KeyDecoder, BegunSequencesWaitAndAreTakenAsTheyStandAfterTheTimeout) {
    const PrefixRow rows[] = {
        {"Esc alone", "\x1b", character(27), 1},
        {"Esc [", "\x1b[", character(27), 1},
        {"Esc [ 1", "\x1b[1", character(27), 1},
        {"Esc [ 2 4 ;", "\x1b[24;", character(27), 1},
        {"Esc [ [", "\x1b[[", character(27), 1},
        {"Esc O is Alt-O", "\x1bO", extended(24), 2},
        {"half a UTF-8 character", "\xC3", character(0xC3), 1},
        {"two thirds of one", "\xE2\x94", character(0xE2), 1},
    };
    for (const PrefixRow& row : rows) {
        EXPECT_EQ(decode_key(row.bytes, false).length, 0u) << row.name << " waits for more";
        DecodedKey decoded = decode_key(row.bytes, true);
        EXPECT_EQ(decoded.length, row.length_when_complete) << row.name;
        EXPECT_EQ(decoded.key, row.key_when_complete) << row.name;
    }
}

TEST(KeyDecoder, EscFollowedByAnotherKeyIsEscThenThatKey) {
    DecodedKey decoded = decode_key("\x1b\x1b[A", false);
    EXPECT_EQ(decoded.length, 1u);
    EXPECT_EQ(decoded.key, character(27));
    decoded = decode_key("\x1b\r", false);
    EXPECT_EQ(decoded.length, 1u);
    EXPECT_EQ(decoded.key, character(27));
}

TEST(KeyDecoder, SequencesOfNoPcKeyAreDroppedWhole) {
    const std::string dropped[] = {
        "\x1b[25;1R",  // a late answer to the cursor position question
        "\x1b[99~",    // a function key the PC has not
        "\x1b[200~",   // bracketed paste start
        "\x1bOx",
        "\xE2\x82\xAC",  // the euro sign: code page 437 lacks it
    };
    for (const std::string& bytes : dropped) {
        DecodedKey decoded = decode_key(bytes, false);
        EXPECT_EQ(decoded.length, bytes.size());
        EXPECT_FALSE(decoded.key.has_value());
    }
}

TEST(KeyDecoder, BytesThatAreNotUtf8ComeAsTheyAre) {
    const std::string bytes[] = {"\x80", "\xFF", "\xC3(", "\xC0\x80", "\xED\xA0\x80"};
    for (const std::string& b : bytes) {
        DecodedKey decoded = decode_key(b, false);
        EXPECT_EQ(decoded.length, 1u);
        EXPECT_EQ(decoded.key, character(static_cast<unsigned char>(b[0])));
    }
}

}  // namespace
}  // namespace host
