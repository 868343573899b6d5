/*
 * Checks how numbers held in single precision are rounded, range-checked, combined and compared. A
 * long double is wrapped in Extended, rounded to a single or refused on conversion to Number, and
 * read back with single(). Arithmetic keeps the wider precision until its result is stored, so a
 * failure comes before the assignment and leaves the old value. Conversions to 16-bit integers and
 * words round halves to even too.
 */
#include "runtime/number.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

#include "tests/support/raises.h"

namespace pw {
namespace {

// Powers of two are exact here, and the long double must hold their sums: 1 + 2^-24 + 2^-60 needs
// 61 bits. In a 53-bit double it would collapse into the tie and round to 1.
constexpr long double two_to(int power) {
    return std::ldexp(1.0L, power);
}

struct StoreRow {
    long double computed;
    float stored;
    const char* why;
};

TEST(NumberStore, RoundsToNearestTiesToEven) {
    const StoreRow rows[] = {
        {16777217.0L, 16777216.0f, "2^24+1: tie between 2^24 and 2^24+2, even is 2^24"},
        {16777219.0L, 16777220.0f, "2^24+3: tie, even neighbour is 2^24+4"},
        {16777218.9L, 16777218.0f, "below the midpoint 2^24+3"},
        {-16777217.0L, -16777216.0f, "ties to even on both signs"},
        {1.0L + two_to(-24), 1.0f, "half an ulp of 1: tie, 1 is even"},
        {1.0L + two_to(-24) + two_to(-60), 1.0f + FLT_EPSILON, "just over the tie"},
        {two_to(-150), 0.0f, "half the smallest subnormal: tie to 0, no error"},
        {two_to(-149), std::ldexp(1.0f, -149), "smallest subnormal is kept"},
        {1e-50L, 0.0f, "far too small: 0 without error"},
    };
    for (const StoreRow& row : rows)
        EXPECT_EQ(Number(Extended(row.computed)).single(), row.stored) << row.why;
}

TEST(NumberStore, BeyondSingleRangeRaisesOverflow) {
    const long double max_single = FLT_MAX;  // (2 - 2^-23) * 2^127, its ulp is 2^104
    // 2^102 is a quarter of the ulp, below the midpoint, so a value slightly above FLT_MAX is
    // still accepted.
    EXPECT_EQ(Number(Extended(max_single + two_to(102))).single(), FLT_MAX);  // rounds down
    // max + half an ulp is a tie; the even neighbour is 2^128, beyond the range.
    EXPECT_RAISES(error::overflow, Number(Extended(max_single + two_to(103))));
    EXPECT_RAISES(error::overflow, Number(Extended(-(max_single + two_to(103)))));
    EXPECT_RAISES(error::overflow, Number(Extended(1e39L)));
    EXPECT_RAISES(error::overflow, Number(Extended(std::numeric_limits<long double>::infinity())));
}

TEST(NumberStore, FloatingValuesKeepTheirFraction) {
    Number from_double = 2.5;  // must not go through Number(int)
    Number from_float = 0.1f;
    EXPECT_EQ(from_double.single(), 2.5f);
    EXPECT_EQ(from_float.single(), 0.1f);
    EXPECT_RAISES(error::overflow, Number(1e300));
}

TEST(NumberArithmetic, IntermediateResultsKeepTheExtendedSignificand) {
    Number big = 16777216;  // 2^24: in single arithmetic 2^24 + 1 would round back to 2^24
    // The sum 16777217 needs 25 bits and a single has 24. Stored before the subtraction, it would
    // become 16777216 and the result 0.
    Number result = big + 1 - big;
    EXPECT_EQ(result.single(), 1.0f);

    Number setting = 5;
    Number byte = setting * 2 + 1;  // the setting byte of card setting 5
    EXPECT_EQ(byte.single(), 11.0f);
    EXPECT_TRUE(byte > setting);
    EXPECT_TRUE(byte == 11);
}

TEST(NumberArithmetic, DivisionByZeroRaises11AndLeavesTheVariable) {
    Number n = 7;
    n = n / 2;
    EXPECT_EQ(n.single(), 3.5f);
    EXPECT_RAISES(error::division_by_zero, n = n / 0);
    EXPECT_RAISES(error::division_by_zero, n = Number(0) / Number(0));
    EXPECT_EQ(n.single(), 3.5f);
}

TEST(NumberArithmetic, OverflowOnStoreLeavesTheVariable) {
    Number n = Number(Extended(3e38L));
    Number kept = n;
    // The product 6e38 fits a long double; the return to single, whose maximum is near 3.4e38, is
    // what fails.
    EXPECT_RAISES(error::overflow, n = n * 2);
    EXPECT_EQ(n.single(), kept.single());
}

struct RoundRow {
    long double value;
    int expected;
};

TEST(RoundToInteger, HalvesToEvenWithinTheIntegerRange) {
    const RoundRow rows[] = {
        {2.5L, 2},           {3.5L, 4},         {-2.5L, -2},         {0.5L, 0},
        {-0.5L, 0},          {1.5L, 2},         {2.6L, 3},           {-2.6L, -3},
        {2.4999L, 2},        {32767.4L, 32767}, {-32768.5L, -32768},  // -32768 is even
        {-32768.0L, -32768}, {32766.5L, 32766},
    };
    for (const RoundRow& row : rows)
        EXPECT_EQ(round_to_integer(row.value), row.expected) << static_cast<double>(row.value);
    // As the programs hold it: 32767.4 stored as single is 32767.40039...
    EXPECT_EQ(round_to_integer(Number(32767.4)), 32767);
}

// The rounded value is what must fit: -32768.5 goes to -32768 and is accepted above, while
// -32768.6 goes to -32769 and raises.
TEST(RoundToInteger, OutsideRangeRaisesOverflow) {
    EXPECT_RAISES(error::overflow, round_to_integer(32767.5L));  // tie goes to 32768
    EXPECT_RAISES(error::overflow, round_to_integer(-32768.6L));
    EXPECT_RAISES(error::overflow, round_to_integer(-32769.0L));
    EXPECT_RAISES(error::overflow, round_to_integer(1e30L));
    // A NaN compares false with either bound, so a check that only looks for values below or above
    // the range would miss it.
    EXPECT_RAISES(error::overflow, round_to_integer(std::numeric_limits<long double>::quiet_NaN()));
}

// The accepted range after rounding is -32768 to 65535, and a negative result has 65536 added:
// -32768.5 rounds to -32768 and becomes 32768.
TEST(RoundToWord, NegativesAsTwosComplement) {
    const RoundRow rows[] = {
        {514.0L, 514},      {65535.0L, 65535},  {-1.0L, 65535},  // -1 is the word FFFFh
        {-32768.0L, 32768}, {-32768.5L, 32768}, {0.5L, 0},       // halves to even
        {65534.5L, 65534},  {512.4L, 512},
    };
    for (const RoundRow& row : rows)
        EXPECT_EQ(round_to_word(row.value), row.expected) << static_cast<double>(row.value);
    EXPECT_RAISES(error::overflow, round_to_word(65536.0L));
    EXPECT_RAISES(error::overflow, round_to_word(65535.5L));  // tie goes to 65536
    EXPECT_RAISES(error::overflow, round_to_word(-32769.0L));
}

TEST(CompareNumbers, ExactComparison) {
    EXPECT_EQ(compare_numbers(1, 2), Ordering::less);
    EXPECT_EQ(compare_numbers(2, 2), Ordering::equal);
    EXPECT_EQ(compare_numbers(-0.0L, 0.0L), Ordering::equal);
    // The comparison must not narrow 0.1L to single first; both sides would then be 0.1f and
    // equal.
    EXPECT_EQ(compare_numbers(Number(0.1f), 0.1L), Ordering::greater);  // 0.1f is 0.10000000149
    EXPECT_EQ(compare_numbers(3, -3), Ordering::greater);
}

TEST(IntegerToNumber, ExactOverTheWholeRange) {
    EXPECT_EQ(integer_to_number(-32768).single(), -32768.0f);
    EXPECT_EQ(integer_to_number(32767).single(), 32767.0f);
    EXPECT_EQ(integer_to_number(0).single(), 0.0f);
}

}  // namespace
}  // namespace pw
