// The DOS command tail made from a Linux program's arguments.
#pragma once

#include <cstddef>
#include <string>

namespace host {

inline constexpr std::size_t max_command_tail = 126;  // the most DOS hands a program

// The arguments joined with single blanks, each converted to code page 437 when it is valid
// UTF-8 of characters that code page 437 has (else taken byte for byte), cut to 126 bytes.
std::string command_tail_from_arguments(int argc, const char* const* argv);

}  // namespace host
