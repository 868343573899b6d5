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

// A control sequence longer than this is noise: it is dropped whole, up to its final byte.
inline constexpr std::size_t longest_sequence = 32;

struct DecodedKey {
    std::size_t length = 0;      // bytes used; 0: they may begin a longer sequence, wait for more
    std::optional<Key> key;      // nothing: a sequence that stands for no PC key, to be dropped
    bool cursor_report = false;  // the terminal's answer ESC [ row ; col R, never a key
    // The bytes began a sequence longer than longest_sequence whose final byte has not come
    // yet: what follows is dropped up to it (skip_sequence_rest).
    bool skip_rest = false;
};

// Decodes the first key of a non-empty run of bytes. `complete`: no further byte follows
// soon (the Esc timeout has passed), so a sequence that has begun is taken as it stands: an
// Esc that nothing follows is the Esc key. `cursor_report_due`: the terminal was asked for its
// cursor position and has not answered, so ESC [ 1 ; col R is that answer and not a modified
// F3 (which terminals send the same way); an answer for a row below the first is never a key.
DecodedKey decode_key(std::string_view bytes, bool complete, bool cursor_report_due = false);

struct SkippedBytes {
    std::size_t length = 0;  // bytes of the over-long sequence's rest
    bool finished = false;   // its end came: the bytes after it are keys again
};

// The rest of an over-long sequence at the front of the bytes: its parameter and intermediate
// bytes and its final byte; a byte that can stand in no sequence ends it and is a key again.
SkippedBytes skip_sequence_rest(std::string_view bytes);

}  // namespace host
