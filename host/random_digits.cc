/*
 * Fills one 64-bit value from the kernel's random source, or from clock and process number, and
 * spells it in hexadecimal.
 */
#include "host/random_digits.h"

#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "host/hex_digits.h"
#include "host/system_calls.h"

namespace host {

std::string random_small_hex_digits(std::size_t count) {
    std::uint64_t bits = 0;
    // GRND_NONBLOCK makes the call fail rather than wait for an unseeded pool.
    if (sys::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
        bits = static_cast<std::uint64_t>(
                   std::chrono::steady_clock::now().time_since_epoch().count()) ^
               static_cast<std::uint64_t>(::getpid());
    return small_hex_digits(bits, count);
}

}  // namespace host
