// The character rules of the whole system, in one place: which codes are ASCII controls,
// printable, digits and hexadecimal digits, the case of the ASCII letters, and the control
// bytes that mean something of their own to DOS and to a terminal. Every other file asks
// here; none spells a range or a control byte again.
//
// The tests take a char32_t, so that a byte, a code and a Unicode character are asked alike;
// a char above 7Fh (negative where char is signed) is no ASCII character to any of them.
#pragma once

#include <cstddef>
#include <string_view>

namespace host {

inline constexpr char null_byte = '\0';        // 00h
inline constexpr char bell = '\a';             // 07h
inline constexpr char backspace = '\b';        // 08h
inline constexpr char tab = '\t';              // 09h
inline constexpr char line_feed = '\n';        // 0Ah
inline constexpr char carriage_return = '\r';  // 0Dh
// 1Ah, Ctrl-Z: the mark that ends the text of a DOS text file; nothing after it is read.
inline constexpr char end_of_file_mark = '\x1A';
inline constexpr char escape = '\x1B';            // 1Bh, the start of a terminal's sequences
inline constexpr char delete_character = '\x7F';  // 7Fh, the one control above the printable

// How DOS ends a line of text: in the files the services write, on a redirected standard
// output and in the services' own reports.
inline constexpr std::string_view crlf = "\r\n";

constexpr bool is_ascii(char32_t c) {
    return c < 0x80;
}

// 00h to 1Fh, the codes below the blank.
constexpr bool is_ascii_c0_control(char32_t c) {
    return c < 0x20;
}

// The C0 controls and DEL.
constexpr bool is_ascii_control(char32_t c) {
    return is_ascii_c0_control(c) || c == static_cast<char32_t>(delete_character);
}

// 20h (the blank) to 7Eh: the ASCII characters that are no control.
constexpr bool is_ascii_printable(char32_t c) {
    return c >= 0x20 && c < 0x7F;
}

constexpr bool is_ascii_digit(char32_t c) {
    return c >= '0' && c <= '9';
}

constexpr bool is_ascii_upper_alpha(char32_t c) {
    return c >= 'A' && c <= 'Z';
}

constexpr bool is_ascii_lower_alpha(char32_t c) {
    return c >= 'a' && c <= 'z';
}

// 0 to 9 and A to F in either case.
constexpr bool is_ascii_hex_digit(char32_t c) {
    return is_ascii_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Whether every byte of the text is a digit (an empty text too).
constexpr bool is_all_ascii_digits(std::string_view text) {
    for (char c : text)
        if (!is_ascii_digit(c)) return false;
    return true;
}

// The letter in upper case when it is one of a to z, any other code as it is: in DOS only the
// ASCII letters have a case. ascii_lower is the way back, for A to Z.
constexpr char ascii_upper(char c) {
    return is_ascii_lower_alpha(c) ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char ascii_lower(char c) {
    return is_ascii_upper_alpha(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the texts are the same but for the case of the letters a to z.
constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

// The value of a hexadecimal digit (is_ascii_hex_digit), 0 to 15.
constexpr unsigned parse_ascii_hex_digit(char32_t c) {
    if (is_ascii_digit(c)) return c - '0';
    if (c >= 'a') return c - 'a' + 10;
    return c - 'A' + 10;
}

// The digit of a value of 0 to 15, A to F in capitals (ascii_lower gives the small ones).
constexpr char to_ascii_hex_digit(unsigned value) {
    return static_cast<char>(value < 10 ? '0' + value : 'A' + (value - 10));
}

}  // namespace host
