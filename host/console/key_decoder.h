// Turns the bytes a terminal sends for its keys into PC keys: characters as their code page
// 437 codes, and the cursor block, the function keys and Alt with a letter or digit as
// character 0 with the PC scan code. Knows the sequences of the VT and xterm family (CSI and
// SS3 forms, with xterm's modifier parameter) and of the Linux console.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "host/console/keyboard.h"

namespace host {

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
