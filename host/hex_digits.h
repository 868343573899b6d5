// Numbers written in hexadecimal digits, in capitals, where a person reads them: addresses,
// ports and bytes in reports and logs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

inline constexpr std::size_t word_digits = 4;  // all of a 16-bit word
inline constexpr std::size_t byte_digits = 2;

// The last `count` digits of the value, most significant first: hex_digits(0x200, 4) is
// "0200", hex_digits(0x1F, 1) is "F".
std::string hex_digits(std::uint64_t value, std::size_t count);

}  // namespace host
