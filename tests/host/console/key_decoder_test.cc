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
        {"Alt-F5", "\x1b[15;3~", extended(108)},   // 3 = 1 + Alt 2
        {"Shift-F9", "\x1b[20;2~", extended(92)},  // 2 = 1 + Shift 1
        {"Alt-Left", "\x1b[1;3D", extended(155)},
        {"Shift-F3", "\x1b[1;2R", extended(86)},  // no cursor answer is due
        // The home row: Alt-A is scan code 30, each key to the right one more, Alt-L 38.
        {"Alt-A",
         "\x1b"
         "a",
         extended(30)},
        {"Alt-S", "\x1bs", extended(31)},
        {"Alt-D",
         "\x1b"
         "d",
         extended(32)},
        {"Alt-F",
         "\x1b"
         "f",
         extended(33)},
        {"Alt-G", "\x1bg", extended(34)},
        {"Alt-H", "\x1bh", extended(35)},
        {"Alt-J", "\x1bj", extended(36)},
        {"Alt-K", "\x1bk", extended(37)},
        {"Alt-L", "\x1bL", extended(38)},
        // Characters of U+0080 to U+00BF come with lead byte C2.
        {"pound sign", "\xC2\xA3", character(156)},
        {"degree sign", "\xC2\xB0", character(248)},
        {"plus-minus sign", "\xC2\xB1", character(241)},
        {"one half", "\xC2\xBD", character(171)},
    };
    for (const SequenceRow& row : rows) {
        DecodedKey decoded = decode_key(row.bytes, false);
        EXPECT_EQ(decoded.length, row.bytes.size()) << row.name;
        ASSERT_TRUE(decoded.key.has_value()) << row.name;
        EXPECT_EQ(*decoded.key, row.key) << row.name << ": got " << int(decoded.key->character)
                                         << "," << int(decoded.key->scan_code);
    }
}

// Every key of the cursor block and the function row with each modifier the terminal reports
// (ESC [ 1 ; m X or ESC [ n ; m ~, m = 1 + Shift 1 + Alt 2 + Ctrl 4), against the PC keyboard's
// scan codes for the key alone, with Shift, with Ctrl and with Alt. Shift leaves a cursor key as
// it is.
TEST(KeyDecoder, ModifiedKeysGiveThePcScanCodes) {
    struct Row {
        const char* name;
        std::string before_modifier;  // the sequence up to its ";"
        char final_byte;
        int alone, shift, ctrl, alt;
    };
    const Row rows[] = {
        {"F1", "1", 'P', 59, 84, 94, 104},      {"F2", "1", 'Q', 60, 85, 95, 105},
        {"F3", "1", 'R', 61, 86, 96, 106},      {"F4", "1", 'S', 62, 87, 97, 107},
        {"F5", "15", '~', 63, 88, 98, 108},     {"F6", "17", '~', 64, 89, 99, 109},
        {"F7", "18", '~', 65, 90, 100, 110},    {"F8", "19", '~', 66, 91, 101, 111},
        {"F9", "20", '~', 67, 92, 102, 112},    {"F10", "21", '~', 68, 93, 103, 113},
        {"F11", "23", '~', 133, 135, 137, 139}, {"F12", "24", '~', 134, 136, 138, 140},
        {"Up", "1", 'A', 72, 72, 141, 152},     {"Down", "1", 'B', 80, 80, 145, 160},
        {"Right", "1", 'C', 77, 77, 116, 157},  {"Left", "1", 'D', 75, 75, 115, 155},
        {"Home", "1", 'H', 71, 71, 119, 151},   {"End", "1", 'F', 79, 79, 117, 159},
        {"Ins", "2", '~', 82, 82, 146, 162},    {"Del", "3", '~', 83, 83, 147, 163},
        {"PgUp", "5", '~', 73, 73, 132, 153},   {"PgDn", "6", '~', 81, 81, 118, 161},
    };
    for (const Row& row : rows) {
        const std::pair<int, int> modified[] = {
            {1, row.alone}, {2, row.shift}, {5, row.ctrl}, {3, row.alt}};
        for (auto [modifier, scan] : modified) {
            std::string bytes =
                "\x1b[" + row.before_modifier + ";" + std::to_string(modifier) + row.final_byte;
            DecodedKey decoded = decode_key(bytes, false);
            EXPECT_EQ(decoded.length, bytes.size()) << row.name << " with " << modifier;
            EXPECT_EQ(decoded.key, extended(scan)) << row.name << " with " << modifier;
        }
    }
}

TEST(KeyDecoder, OnlyTheFirstKeyOfTheBytesIsTaken) {
    DecodedKey decoded = decode_key("\x1b[Ax", false);
    EXPECT_EQ(decoded.length, 3u);
    EXPECT_EQ(decoded.key, extended(72));
    EXPECT_EQ(decode_key("ab", false).length, 1u);
    decoded = decode_key("\x1b[D42", false);  // digits typed straight after Left
    EXPECT_EQ(decoded.length, 3u);
    EXPECT_EQ(decoded.key, extended(75));
}

// A byte that can stand in no control sequence ends ESC [ before a final byte came: that was
// the Esc key, and the bytes after it are keys of their own.
TEST(KeyDecoder, ByteOutsideASequenceMakesEscAKeyOfItsOwn) {
    const std::string bytes[] = {"\x1b[1\r", "\x1b[\x7f", "\x1b[2\x1b[A", "\x1b[5\xC3\xA9"};
    for (const std::string& b : bytes) {
        DecodedKey decoded = decode_key(b, false);
        EXPECT_EQ(decoded.length, 1u);
        EXPECT_EQ(decoded.key, character(27));
    }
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
        "\x1b[@",        // "@" is the first final byte
        "\x1b[1;2@",
        "\x1b[ @",     // a blank is the first intermediate byte
        "\x1b[?1;2c",  // "?", the last parameter byte: an answer to a device question
    };
    for (const std::string& bytes : dropped) {
        DecodedKey decoded = decode_key(bytes, false);
        EXPECT_EQ(decoded.length, bytes.size());
        EXPECT_FALSE(decoded.key.has_value());
    }
}

TEST(KeyDecoder, BytesThatAreNotUtf8ComeAsTheyAre) {
    const std::string bytes[] = {
        "\x80",
        "\xFF",
        "\xC3(",
        "\xC0\x80",          // overlong: U+0000 in two bytes
        "\xE0\x80\xAF",      // overlong: "/" in three bytes
        "\xF0\x82\x82\xAC",  // overlong: the euro sign in four bytes
        "\xED\xA0\x80",      // a surrogate
        "\xF4\x90\x80\x80",  // U+110000, beyond the last code point
        "\xF5\x80\x80\x80",  // a lead byte of no sequence
    };
    for (const std::string& b : bytes) {
        DecodedKey decoded = decode_key(b, false);
        EXPECT_EQ(decoded.length, 1u);
        EXPECT_EQ(decoded.key, character(static_cast<unsigned char>(b[0])));
    }
}

// The terminal's answer to the question for its cursor is never a key. An answer for row 1
// reads like a modified F3 (ESC [ 1 ; 2 R is Shift-F3), so it is taken as the answer only
// while one is due; an answer for a lower row is dropped whenever it comes.
TEST(KeyDecoder, CursorAnswersAreNoKeys) {
    struct Row {
        std::string bytes;
        bool due;
    };
    const Row answers[] = {
        {"\x1b[24;1R", false}, {"\x1b[24;1R", true}, {"\x1b[1;1R", true},
        {"\x1b[1;2R", true},   {"\x1b[1;80R", true}, {"\x1b[999;999R", false},
    };
    for (const Row& row : answers) {
        DecodedKey decoded = decode_key(row.bytes, false, row.due);
        EXPECT_EQ(decoded.length, row.bytes.size()) << row.bytes.substr(1);
        EXPECT_FALSE(decoded.key.has_value()) << row.bytes.substr(1);
        EXPECT_TRUE(decoded.cursor_report) << row.bytes.substr(1);
    }
    EXPECT_FALSE(decode_key("\x1b[24~", false, true).cursor_report);  // F12 stays F12
    EXPECT_EQ(decode_key("\x1b[24~", false, true).key, extended(134));
}

// A control sequence longer than the decoder's 32 bytes is dropped whole, up to its final
// byte: none of its bytes becomes a key.
TEST(KeyDecoder, OverLongSequenceIsDroppedUpToItsFinalByte) {
    const std::string digits(40, '1');
    DecodedKey whole = decode_key("\x1b[" + digits + "y" + "n", false);
    EXPECT_EQ(whole.length, 2 + 40 + 1u);  // ESC [, the digits, the final y; n is a key again
    EXPECT_FALSE(whole.key.has_value());
    EXPECT_FALSE(whole.skip_rest);

    DecodedKey begun = decode_key("\x1b[" + digits, false);  // its end has not come yet
    EXPECT_EQ(begun.length, 2 + 40u);
    EXPECT_FALSE(begun.key.has_value());
    EXPECT_TRUE(begun.skip_rest);

    DecodedKey cut = decode_key("\x1b[" + digits + "\r", false);  // ended by a byte of no sequence
    EXPECT_EQ(cut.length, 2 + 40u);
    EXPECT_FALSE(cut.key.has_value());

    // Exactly 32 bytes with the final byte still within them is an ordinary sequence.
    DecodedKey longest = decode_key("\x1b[" + std::string(29, '1') + "~", false);
    EXPECT_EQ(longest.length, 32u);
    EXPECT_FALSE(longest.skip_rest);
}

TEST(KeyDecoder, RestOfAnOverLongSequenceEndsAtItsFinalByte) {
    struct Row {
        std::string bytes;
        std::size_t length;
        bool finished;
    };
    const Row rows[] = {
        {"123;4y5", 6, true},  // through the final y; 5 is a key again
        {"1234", 4, false},    // its end is still to come
        {"12\r", 2, true},     // a byte of no sequence ends it and is a key again
        {"~", 1, true},
    };
    for (const Row& row : rows) {
        SkippedBytes skipped = skip_sequence_rest(row.bytes);
        EXPECT_EQ(skipped.length, row.length) << row.bytes;
        EXPECT_EQ(skipped.finished, row.finished) << row.bytes;
    }
}

}  // namespace
}  // namespace host
