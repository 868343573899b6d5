// The command line of a Linux program: the DOS command tail made from its arguments, and the
// host layer's own options.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

inline constexpr std::size_t max_command_tail = 126;  // the most DOS hands a program

// The arguments joined with single blanks, each converted to code page 437 when it is valid
// UTF-8 of characters that code page 437 has (else taken byte for byte), cut to 126 bytes.
std::string command_tail_from_arguments(int argc, const char* const* argv);

// The host layer's own options, `--help` and `--version`. Each is one only as the one and only
// argument; anywhere else, or in any other spelling, it is part of the command tail.
enum class HostOption : std::uint8_t { none, help, version };
HostOption host_option(int argc, const char* const* argv);

}  // namespace host
