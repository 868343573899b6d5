/*
 * Peels four bits at a time off a number to fill fixed-width text.
 */
#include "host/hex_digits.h"

#include "host/character_types.h"

namespace host {

namespace {
constexpr int bits_per_digit = 4;
constexpr std::uint64_t digit_mask = 0xF;

}  // namespace

std::string hex_digits(std::uint64_t value, std::size_t count) {
    std::string text(count, '0');
    // Filled from the right, so excess high digits drop out: 0x1234 with count 2 gives "34".
    for (std::size_t i = count; i > 0; --i, value >>= bits_per_digit)
        text[i - 1] = to_ascii_hex_digit(static_cast<unsigned>(value & digit_mask));
    return text;
}

}  // namespace host
