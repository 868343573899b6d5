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

// Valid UTF-8 made only of characters that code page 437 has, converted; else nothing.
std::optional<std::string> cp437_from_utf8(std::string_view utf8);

// Each code as the UTF-8 of its glyph.
std::string cp437_to_utf8(std::string_view codes);

}  // namespace host
