// Code page 437, the character set of the PC's text screen, and its Unicode look-alikes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The glyph the PC shows for a code (code 0 shows as a blank, controls as their symbols).
char32_t cp437_glyph(std::uint8_t code);

// The code for a Unicode character: ASCII (controls included) maps to itself, the other
// characters to the code whose glyph they are. Nothing when code page 437 lacks it.
std::optional<std::uint8_t> cp437_from_unicode(char32_t c);

// Decodes the UTF-8 sequence at text[i] and moves i past it; nothing (i unmoved) for a byte
// that begins no valid sequence.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& i);

// Valid UTF-8 made only of characters that code page 437 has, converted; else nothing.
std::optional<std::string> cp437_from_utf8(std::string_view utf8);

// The letter in upper case when it is one of a to z, any other code as it is: in DOS only the
// ASCII letters have a case. ascii_lower is the way back, for A to Z.
constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
// Whether the texts are the same but for the case of the letters a to z.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// Each code as the UTF-8 of its glyph.
std::string cp437_to_utf8(std::string_view codes);
void append_utf8(std::string& out, char32_t c);

}  // namespace host
