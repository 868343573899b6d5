/*
 * Writes the low bits of a number as a fixed count of hexadecimal digits, and draws random ones
 * for file names.
 */
#include "host/hex_digits.h"

#include <sys/random.h>
#include <unistd.h>

#include <chrono>

#include "host/system_calls.h"

namespace host {

namespace {
constexpr int bits_per_digit = 4;
constexpr std::uint64_t digit_mask = 0xF;

// Fills from the right, four bits a digit: 0x2AB with count 2 gives "AB", and the 2 is dropped.
// Places beyond the value stay '0'.
std::string digits_of(std::uint64_t value, std::size_t count, const char* digit) {
    std::string text(count, '0');
    for (std::size_t i = count; i > 0; --i, value >>= bits_per_digit)
        text[i - 1] = digit[value & digit_mask];
    return text;
}
}  // namespace

std::string hex_digits(std::uint64_t value, std::size_t count) {
    return digits_of(value, count, "0123456789ABCDEF");
}

std::string small_hex_digits(std::uint64_t value, std::size_t count) {
    return digits_of(value, count, "0123456789abcdef");
}

std::string random_small_hex_digits(std::size_t count) {
    std::uint64_t bits = 0;
    // GRND_NONBLOCK fails rather than waits for the kernel's random pool; a failed or short result
    // is replaced whole.
    if (sys::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
        bits = static_cast<std::uint64_t>(
                   std::chrono::steady_clock::now().time_since_epoch().count()) ^
               static_cast<std::uint64_t>(::getpid());
    return small_hex_digits(bits, count);
}

}  // namespace host
