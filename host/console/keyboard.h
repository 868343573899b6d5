// Keyboard is the interface through which the console reads the keys of the PC keyboard;
// it is abstract so that tests can replace it with VirtualKeyboard, and the real one is
// TerminalKeyboard (StreamKeyboard when standard input is redirected).
#pragma once

#include <cstdint>
#include <optional>

namespace host {

// PC scan codes of the keys a terminal can report, and the bounds of the runs of them that
// the console reports.
namespace scan {
inline constexpr std::uint8_t ctrl_2 = 3;  // Ctrl-@: character 0
inline constexpr std::uint8_t shift_tab = 15;
inline constexpr std::uint8_t alt_q = 16;  // the top letter row, Alt-Q to Alt-P
inline constexpr std::uint8_t alt_p = 25;
inline constexpr std::uint8_t alt_a = 30;  // the middle letter row, Alt-A to Alt-L
inline constexpr std::uint8_t alt_l = 38;
inline constexpr std::uint8_t alt_z = 44;  // the bottom letter row, Alt-Z to Alt-M
inline constexpr std::uint8_t alt_m = 50;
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
inline constexpr std::uint8_t alt_1 = 120;  // the digit row, Alt-1 to Alt-=
inline constexpr std::uint8_t f11 = 133;
inline constexpr std::uint8_t f12 = 134;
inline constexpr std::uint8_t alt_f12 = 140;  // the last of the extended keyboard's codes
}  // namespace scan

// A key as the PC keyboard reports it: a character code, and for keys that give no character
// (character 0) the scan code. A byte of redirected standard input comes as its character
// with scan code 0.
struct Key {
    std::uint8_t character = 0;
    std::uint8_t scan_code = 0;
    friend bool operator==(const Key&, const Key&) = default;
};

class Keyboard {
  public:
    virtual ~Keyboard() = default;

    // The next waiting key, removed; nothing when none waits. Never waits for a key: after a
    // run of empty polls it may rest until a key comes or a tenth of a second is over, so
    // that busy polling stays cheap, and a key ends that rest at once.
    virtual std::optional<Key> poll() = 0;
    // True once redirected input is exhausted: no key will ever come.
    virtual bool at_end() const { return false; }
    // Removes every key that waits.
    virtual void discard_pending() = 0;
    // Waits for the next key; nothing when input is exhausted.
    virtual std::optional<Key> wait() = 0;
};

}  // namespace host
