// UTF-8, the character encoding of Linux terminals, file names and the programs' arguments:
// one character decoded from its bytes, or appended as them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The number of bytes of the sequence that the byte begins (1 for ASCII), or 0 for a byte
// that begins none: a continuation byte, or one that only an overlong or too large sequence
// begins.
std::size_t utf8_sequence_length(unsigned char lead);

// Whether the byte continues a sequence (10xxxxxx).
constexpr bool is_utf8_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Decodes the UTF-8 sequence at text[i] and moves i past it; nothing (i unmoved) for a byte
// that begins no valid sequence.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& i);

// The character's UTF-8 bytes after `out`.
void append_utf8(std::string& out, char32_t c);

}  // namespace host
