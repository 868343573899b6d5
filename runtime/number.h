// Numbers and integers. Every numeric variable of the programs is a Number: IEEE single
// precision in storage, with arithmetic carried out in x87 extended precision (Extended) and
// rounded to nearest-even when the result is stored back into a Number.
#pragma once

#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>

namespace pw {

using Integer = std::int16_t;  // lengths, positions, character codes, rows and columns
using Word = std::uint16_t;    // port numbers and memory offsets

static_assert(std::numeric_limits<long double>::digits == 64,
              "intermediate results need the 64-bit significand of the x87 extended format");

// An intermediate result: 64-bit significand, never rounded until stored.
class Extended {
  public:
    constexpr Extended(long double value = 0.0L) : value_(value) {}
    constexpr long double value() const { return value_; }

  private:
    long double value_;
};

// The operators live at namespace scope (not as hidden friends of Extended) so that they also
// apply to Numbers, which convert to Extended: `a * 2 + b` with Numbers a and b computes in
// extended precision and rounds once when the result is stored.
inline Extended operator+(Extended a, Extended b) {
    return a.value() + b.value();
}
inline Extended operator-(Extended a, Extended b) {
    return a.value() - b.value();
}
inline Extended operator*(Extended a, Extended b) {
    return a.value() * b.value();
}
Extended operator/(Extended a, Extended b);  // raises 11 on a zero divisor
inline Extended operator-(Extended a) {
    return -a.value();
}
inline std::partial_ordering operator<=>(Extended a, Extended b) {
    return a.value() <=> b.value();
}
inline bool operator==(Extended a, Extended b) {
    return a.value() == b.value();
}

// A stored number. Storing an Extended rounds it to single precision (ties to even) and
// raises 6 "Overflow" when the result is beyond the single-precision range.
class Number {
  public:
    constexpr Number() = default;
    constexpr Number(int value) : value_(static_cast<float>(value)) {}
    Number(Extended value);  // rounds; raises 6 on overflow
    // A float, double or long double is stored like an Extended (without this it would
    // silently go through Number(int) and lose its fraction).
    template <std::floating_point Value>
    Number(Value value) : Number(Extended(static_cast<long double>(value))) {}
    static constexpr Number from_single(float value) {
        Number n;
        n.value_ = value;
        return n;
    }

    constexpr float single() const { return value_; }
    constexpr operator Extended() const { return Extended(value_); }

  private:
    float value_ = 0.0f;
};

enum class Ordering { less, equal, greater };

Integer round_to_integer(Extended value);  // halves to even; raises 6 outside -32768..32767
Word round_to_word(Extended value);        // -32768..65535, negatives as two's complement
Number integer_to_number(Integer value);
Ordering compare_numbers(Extended a, Extended b);

}  // namespace pw
