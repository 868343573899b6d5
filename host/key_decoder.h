// Turns the bytes a terminal sends for its keys into PC keys: characters as their code page
// 437 codes, and the cursor block, the function keys and Alt with a letter or digit as
// character 0 with the PC scan code. Knows the sequences of the VT and xterm family (CSI and
// SS3 forms, with xterm's modifier parameter) and of the Linux console.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "host/display.h"

namespace host {

// PC scan codes of the keys a terminal can report.
namespace scan {
inline constexpr std::uint8_t ctrl_2 = 3;  // Ctrl-@: character 0
inline constexpr std::uint8_t shift_tab = 15;
inline constexpr std::uint8_t f1 = 59;
inline constexpr std::uint8_t f10 = 68;
inline constexpr std::uint8_t home = 71;
inline constexpr std::uint8_t up = 72;
inline constexpr std::uint8_t page_up = 73;
inline constexpr std::uint8_t left = 75;
inline constexpr std::uint8_t right = 77;
inline constexpr std::uint8_t end = 79;
inline constexpr std::uint8_t down = 80;
inline constexpr std::uint8_t page_down = 81;
inline constexpr std::uint8_t insert = 82;
inline constexpr std::uint8_t del = 83;
inline constexpr std::uint8_t f11 = 133;
inline constexpr std::uint8_t f12 = 134;
}  // namespace scan

inline constexpr std::uint8_t escape_character = 27;
inline constexpr std::uint8_t backspace_character = 8;

struct DecodedKey {
    std::size_t length = 0;  // bytes used; 0: they may begin a longer sequence, wait for more
    std::optional<Key> key;  // nothing: a sequence that stands for no PC key, to be dropped
};

// Decodes the first key of a non-empty run of bytes. `complete`: no further byte follows
// soon (the Esc timeout has passed), so a sequence that has begun is taken as it stands: an
// Esc that nothing follows is the Esc key.
DecodedKey decode_key(std::string_view bytes, bool complete);

}  // namespace host
