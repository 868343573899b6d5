#include "host/hex_digits.h"

#include "host/character_types.h"

namespace host {

namespace {
constexpr int bits_per_digit = 4;
constexpr std::uint64_t digit_mask = 0xF;

std::string digits_of(std::uint64_t value, std::size_t count, bool small) {
    std::string text(count, '0');
    for (std::size_t i = count; i > 0; --i, value >>= bits_per_digit) {
        const char digit = to_ascii_hex_digit(static_cast<unsigned>(value & digit_mask));
        text[i - 1] = small ? ascii_lower(digit) : digit;
    }
    return text;
}
}  // namespace

std::string hex_digits(std::uint64_t value, std::size_t count) {
    return digits_of(value, count, false);
}

std::string small_hex_digits(std::uint64_t value, std::size_t count) {
    return digits_of(value, count, true);
}

}  // namespace host
