// Digits that no other process is likely to pick, for a name that nobody can take first (a
// file written beside the one it is to replace).
#pragma once

#include <cstddef>
#include <string>

namespace host {

// `count` hexadecimal digits (at most 16) in small letters: random bits, else the clock's and
// the process number.
std::string random_small_hex_digits(std::size_t count);

}  // namespace host
