// Numbers written in hexadecimal digits: in capitals where a person reads them (addresses,
// ports and bytes in reports and logs), in small letters in the names of files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// host/files/unfinished_file.cc and host/console/screen_dump.cc still reach the random digits
// through this header; they are to include host/random_digits.h themselves.
#include "host/character_types.h"
#include "host/random_digits.h"

namespace host {

inline constexpr std::size_t word_digits = 4;  // all of a 16-bit word
inline constexpr std::size_t byte_digits = 2;

// The last `count` digits of the value, most significant first: hex_digits(0x200, 4) is
// "0200", hex_digits(0x1F, 1) is "F".
std::string hex_digits(std::uint64_t value, std::size_t count);
std::string small_hex_digits(std::uint64_t value, std::size_t count);

// Whether the byte is one that small_hex_digits writes: 0 to 9 or a to f.
constexpr bool is_small_hex_digit(char c) {
    return is_ascii_hex_digit(c) && !is_ascii_upper_alpha(c);
}

}  // namespace host
