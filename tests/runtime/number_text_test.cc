#include "runtime/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <regex>
#include <string>

#include "tests/support/raises.h"

namespace pw {
namespace {

// ---- format_number -------------------------------------------------------------------------

struct FormatRow {
    float value;
    const char* text;  // a leading blank is the sign position
};

TEST(FormatNumber, FixedAndENotation) {
    const FormatRow rows[] = {
        {0.0f, " 0"},
        {-0.0f, " 0"},  // zero always has the blank
        {5.0f, " 5"},
        {-5.0f, "-5"},
        {1.0f, " 1"},
        {150.0f, " 150"},
        {0.5f, " .5"},  // no zero before the point
        {-0.25f, "-.25"},
        {2.5f, " 2.5"},
        {123.4567f, " 123.4567"},
        {1234567.0f, " 1234567"},  // P = 7: still fixed
        {9999999.0f, " 9999999"},
        {12345678.0f, " 1.234568E+07"},  // P = 8: E notation, 8th digit 8 rounds up
        {10000000.0f, " 1E+07"},
        {-12345678.0f, "-1.234568E+07"},
        {99999995.0f, " 9.999999E+07"},  // stored as 99999992
        {0.1234567f, " .1234567"},       // n - P = 7 - 0: fixed
        {0.01234567f, " 1.234567E-02"},  // n - P = 7 + 1: E notation
        {0.0000001f, " .0000001"},       // n - P = 1 + 6
        {0.00000015f, " 1.5E-07"},       // n - P = 2 + 6
        {0.00000001f, " 1E-08"},         // 9.99999994E-09: the carry runs out of the first digit
        {1.1f, " 1.1"},                  // 1.10000002...: the 8th digit 0 drops the rest
        {1.9999999f, " 2"},              // 1.99999988...: the carry runs through six nines
        {FLT_MAX, " 3.402823E+38"},      // 3.4028234|66...
        {std::ldexp(1.0f, -149), " 1.401298E-45"},  // smallest subnormal, 1.4012984|6...
    };
    for (const FormatRow& row : rows)
        EXPECT_EQ(format_number(Number::from_single(row.value)), row.text) << row.value;
}

// Leaves nines in the stack below the caller, where the next call's scratch space will lie.
[[gnu::noinline]] void fill_stack_with_nines() {
    volatile char area[16384];
    for (std::size_t i = 0; i < sizeof area; ++i) area[i] = '9';
}

// A value whose exact decimal expansion has fewer than 8 digits has zeros after its last one,
// whatever an earlier call left in the memory the digits are written to. Whole singles from
// 2^23 = 8388608 to 9999999 are the ones with 7 exact digits: 9999999 never rounds to 1E+07.
TEST(FormatNumber, DigitsBeyondTheValuesOwnAreZeros) {
    const FormatRow rows[] = {{8388608.0f, " 8388608"},
                              {9999999.0f, " 9999999"},
                              {8999999.0f, " 8999999"},
                              {5.0f, " 5"},
                              {0.5f, " .5"}};
    for (const FormatRow& row : rows) {
        fill_stack_with_nines();
        EXPECT_EQ(format_number(Number::from_single(row.value)), row.text) << row.value;
    }
}

TEST(FormatNumber, EighthDigitAloneDecides) {
    const FormatRow rows[] = {
        // An 8th digit of exactly 5 always rounds up (no ties to even): 1234566|5.
        {1234566.5f, " 1234567"},
        {1234568.5f, " 1234569"},
        // 1 + 4 ulp = 1.0000004|768...: the 8th digit 4 drops the rest.
        {1.0f + 4 * FLT_EPSILON, " 1"},
        // 1 + 5 ulp = 1.0000005|96...: the 8th digit 5 rounds the 7th up.
        {1.0f + 5 * FLT_EPSILON, " 1.000001"},
    };
    for (const FormatRow& row : rows)
        EXPECT_EQ(format_number(Number::from_single(row.value)), row.text) << row.value;
}

TEST(FormatInteger, SignPositionThenDigits) {
    EXPECT_EQ(format_integer(53), " 53");
    EXPECT_EQ(format_integer(0), " 0");
    EXPECT_EQ(format_integer(-1), "-1");
    EXPECT_EQ(format_integer(32767), " 32767");
    EXPECT_EQ(format_integer(-32768), "-32768");
}

// ---- parse_number --------------------------------------------------------------------------

struct ParseRow {
    std::string text;
    double value;
};

TEST(ParseNumber, DecimalSyntax) {
    const ParseRow rows[] = {
        {"150", 150},
        {" 5", 5},
        {"\t\n 7", 7},  // blank, tab and line feed are skipped at the start
        {"12X", 12},
        {"", 0},
        {"X", 0},
        {"-", 0},
        {".", 0},
        {"-3", -3},
        {"+5", 5},
        {"+-5", 0},  // one sign only
        {"1 2", 12},
        {"  12 34", 1234},
        {"1\t2\r\n3", 123},  // tab, CR and LF are ignored inside the number too
        {"- 5", -5},
        {"2.5E3", 2500},
        {".5", 0.5},
        {"-.5", -0.5},
        {"1.2.3", 1.2},  // a second point ends the number
        {"1E", 1},       // E without digits: exponent 0, consumed
        {"1E+", 1},
        {"1e2", 100},
        {"1D2", 100},
        {"1d-2", 0.01},
        {"1E 2", 100},
        {"1E-400", 0},  // too small for a double
        {"0E999999", 0},
        {"00012.50", 12.5},
        {"0.000000000000000000001234", 1.234e-21},             // leading zeros are not significant
        {"4.9406564584124654E-324", 4.9406564584124654E-324},  // smallest subnormal double
        {"1.7976931348623157E308", DBL_MAX},
        {"5%", 5},
        {"5#", 5},
        {"5!", 5},
        {"5&", 5},
        {"32767%", 32767},
        {"-32768%", -32768},
        {"2147483647&", 2147483647.0},
        {"5 %", 5},  // blanks inside the number run up to the type character
        {"5$", 5},   // not a type character: left unread
        {"5.5#", 5.5},
    };
    for (const ParseRow& row : rows) EXPECT_EQ(parse_number(row.text), row.value) << row.text;
}

TEST(ParseNumber, EighteenSignificantDigitsThenOnlyThePoint) {
    // 2^60 = 1152921504606846976; the next double is 2^60 + 256, the midpoint 2^60 + 128 =
    // ...847104. Read in full, ...847105 and ...847104.9 lie above the midpoint and would
    // round up; cut to 18 digits both are ...847100, below it.
    EXPECT_EQ(parse_number("1152921504606847105"), 0x1p60);
    EXPECT_EQ(parse_number("1152921504606847104.9"), 0x1p60);
    // The 18th digit still counts: 2^59 + 64 = 576460752303423552 is the midpoint between
    // 2^59 and 2^59 + 128, and ...553 lies above it.
    EXPECT_EQ(parse_number("576460752303423553"), 0x1p59 + 128);
    // 25 digits: the 7 beyond 18 only move the point.
    EXPECT_EQ(parse_number("1234567890123456789012345"), 123456789012345678e7);
    EXPECT_EQ(parse_number("0.1234567890123456789"), 0.123456789012345678);
}

TEST(ParseNumber, ReadsAtMost255CharactersAfterTheSkippedBlanks) {
    std::string zeros_254(254, '0');
    EXPECT_EQ(parse_number(zeros_254 + "5"), 5);                  // the 5 is character 255
    EXPECT_EQ(parse_number(zeros_254 + "05"), 0);                 // the 5 is character 256
    EXPECT_EQ(parse_number("1" + std::string(299, '0')), 1e254);  // 1 and 254 zeros
    EXPECT_EQ(parse_number("   1" + std::string(299, '0')), 1e254);
    EXPECT_EQ(parse_number(zeros_254 + "5%"), 5);   // % lies beyond: not read
    EXPECT_EQ(parse_number(zeros_254 + "5.5"), 5);  // so does the fraction
}

TEST(ParseNumber, BasedIntegers) {
    const ParseRow rows[] = {
        {"&H10", 16},
        {"&h1f", 31},
        {"&HFFFF", -1},  // upper 16 bits zero: read as signed 16 bits
        {"&H8000", -32768},
        {"&H7FFF", 32767},
        {"&H10000", 65536},  // upper 16 bits set: signed 32 bits
        {"&HFFFFFFFF", -1},
        {"&H80000000", -2147483648.0},
        {"&H", 0},  // a prefix without digits
        {"&", 0},
        {"&O17", 15},
        {"&o17", 15},
        {"&17", 15},   // base 8 from the character after &
        {"&18", 1},    // 8 is no octal digit
        {"&H1 0", 1},  // a blank ends this number
        {"&H-10", -16},
        {"&-7", -7},
        {"\t\n &H10", 16},  // blank, tab and line feed are skipped before the &
        {"\r&H10", 0},      // a carriage return is not: the text is decimal, without digits
        {"&HG", 0},
        // the characters between the digits and the letters, and beyond F, are no digits
        {"&H1:", 1},
        {"&H1@", 1},
        {"&H1G", 1},
        {"&H1`", 1},
        {"&H1g", 1},
        {"&H10%", 16},
        {"&H10#", 16},
    };
    for (const ParseRow& row : rows) EXPECT_EQ(parse_number(row.text), row.value) << row.text;
}

TEST(ParseNumber, BeyondDoubleRangeRaisesOverflow) {
    const char* texts[] = {"1E400", "-1E400", "1.8E308", "1E65537",  // counts as 1E32767
                           "1E400%"};  // the value fails before the type character
    for (const char* text : texts) EXPECT_RAISES(error::overflow, parse_number(text));
    // A wrapped exponent would make this 1E-1; it counts as 1E-32767.
    EXPECT_EQ(parse_number("1E-65537"), 0);
}

TEST(ParseNumber, TypeCharacterThatDoesNotFitRaisesTypeMismatch) {
    const char* texts[] = {"5.5%", "5.%",         "5E0%",         "32768%",  "-32769%",
                           "1.0&", "2147483648&", "-2147483649&", "&H10000%"};
    for (const char* text : texts) EXPECT_RAISES(error::type_mismatch, parse_number(text));
}

struct PrefixRow {
    const char* text;
    std::size_t length;
};

TEST(ParseNumberPrefix, LengthIncludesBlanksAndTypeCharacter) {
    const PrefixRow rows[] = {
        {"12X", 2}, {"  5%,", 4}, {"&H1F,", 4}, {"", 0}, {"7!", 2}, {"-2.5E3,1", 6}, {"&H1 0", 3},
    };
    for (const PrefixRow& row : rows)
        EXPECT_EQ(parse_number_prefix(row.text).length, row.length) << row.text;
}

// ---- round trip ----------------------------------------------------------------------------

// x rounded correctly to 7 significant digits, as a program stores it when it reads it back.
float seven_digit_reference(float x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6e", static_cast<double>(x));
    return static_cast<float>(std::strtod(text, nullptr));
}

// Whether |x| sits on the midpoint between two 7-digit neighbours (within the 16-digit
// writing), where "an 8th digit 5 rounds up" may differ from correct rounding.
bool on_seven_digit_midpoint(float x) {
    char exact[64];
    double magnitude = std::fabs(static_cast<double>(x));
    std::snprintf(exact, sizeof exact, "%.20e", magnitude);  // d.dddddd|ddd...e±XX
    std::string midpoint = std::string(exact, 8) + "5" + std::strchr(exact, 'e');
    return std::fabs(magnitude - std::strtod(midpoint.c_str(), nullptr)) <= magnitude * 1e-15;
}

int significant_digit_count(const std::string& text) {
    std::string mantissa = text.substr(0, text.find('E'));
    std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string::npos) return 1;
    int count = 0;
    for (std::size_t i = first; i < mantissa.size(); ++i) count += mantissa[i] != '.';
    return count;
}

void expect_round_trip(float x) {
    String text = format_number(Number::from_single(x));
    static const std::regex shape(R"([ -](\d{1,7}|\d*\.\d+|\d(\.\d+)?E[+-]\d\d))");
    ASSERT_TRUE(std::regex_match(text, shape)) << x << " gave '" << text << "'";
    EXPECT_EQ(text[0], std::signbit(x) && x != 0 ? '-' : ' ') << text;
    EXPECT_LE(significant_digit_count(text), 7) << text;

    float back = Number(parse_number(text)).single();
    float reference = seven_digit_reference(x);
    if (back != reference) {
        EXPECT_TRUE(on_seven_digit_midpoint(x)) << x << " gave '" << text << "'";
        EXPECT_GT(std::fabs(back), std::fabs(x)) << "a midpoint rounds up: " << text;
    }
}

TEST(FormatThenParse, GivesTheValueRoundedTo7Digits) {
    std::mt19937 random(20261222);
    constexpr int samples = 60000;

    // Every magnitude: random sign, exponent field 0 (subnormal) to 254, random fraction.
    std::uniform_int_distribution<std::uint32_t> exponent_field(0, 254);
    std::uniform_int_distribution<std::uint32_t> fraction(0, (1u << 23) - 1);
    for (int i = 0; i < samples; ++i) {
        std::uint32_t bits =
            (random() & 0x80000000u) | (exponent_field(random) << 23) | fraction(random);
        expect_round_trip(std::bit_cast<float>(bits));
    }

    // Integers of up to 7 digits come back exactly.
    std::uniform_int_distribution<int> integer(-9999999, 9999999);
    for (int i = 0; i < samples; ++i) {
        float x = static_cast<float>(integer(random));
        expect_round_trip(x);
        EXPECT_EQ(Number(parse_number(format_number(Number::from_single(x)))).single(), x);
    }

    // Values around the fixed / E notation boundaries: k / 10^j.
    std::uniform_int_distribution<int> scale(0, 14);
    for (int i = 0; i < samples; ++i)
        expect_round_trip(static_cast<float>(integer(random) / std::pow(10.0, scale(random))));
}

}  // namespace
}  // namespace pw
