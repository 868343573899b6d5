#include "runtime/number.h"

#include <cmath>
#include <limits>

#include "runtime/errors.h"

namespace pw {

namespace {
constexpr long double half = 0.5L;
constexpr long double two_to_63 = 9223372036854775808.0L;
constexpr long double integer_low = std::numeric_limits<Integer>::min();
constexpr long double integer_high = std::numeric_limits<Integer>::max();
constexpr long double word_high = std::numeric_limits<Word>::max();
constexpr long double word_span = 65536.0L;  // a negative result is taken modulo this

// Nearest integer, halves to the even neighbour, whatever the FPU's rounding mode. The
// difference to the floor is exact for every value of the extended format.
long double round_half_even(long double value) {
    // From 2^63 on every extended value is a whole number (and NaN fails every test).
    if (!(std::fabs(value) < two_to_63)) return value;
    long double floor = std::floor(value);
    long double fraction = value - floor;
    bool floor_is_odd = (static_cast<long long>(floor) & 1) != 0;
    if (fraction > half || (fraction == half && floor_is_odd)) return floor + 1.0L;
    return floor;
}

// The rounded value, or error 6 when it falls outside low..high (a NaN never fits).
long double rounded_within(Extended value, long double low, long double high) {
    long double rounded = round_half_even(value.value());
    if (!(rounded >= low && rounded <= high)) raise_error(error::overflow);
    return rounded;
}
}  // namespace

Extended operator/(Extended a, Extended b) {
    if (b.value() == 0.0L) raise_error(error::division_by_zero);
    return a.value() / b.value();
}

Number::Number(Extended value) {
    // One rounding, extended to single, to nearest with ties to even.
    float stored = static_cast<float>(value.value());
    if (!std::isfinite(stored)) raise_error(error::overflow);
    value_ = stored;
}

Integer round_to_integer(Extended value) {
    return static_cast<Integer>(rounded_within(value, integer_low, integer_high));
}

Word round_to_word(Extended value) {
    long double rounded = rounded_within(value, integer_low, word_high);
    if (rounded < 0.0L) rounded += word_span;
    return static_cast<Word>(rounded);
}

Number integer_to_number(Integer value) {
    return Number(value);
}

Ordering compare_numbers(Extended a, Extended b) {
    if (a.value() < b.value()) return Ordering::less;
    if (a.value() == b.value()) return Ordering::equal;
    return Ordering::greater;
}

}  // namespace pw
