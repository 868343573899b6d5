#include "host/console/key_decoder.h"

#include <array>
#include <vector>

#include "host/character_types.h"
#include "host/cp437.h"
#include "host/utf8.h"

namespace host {

namespace {
constexpr char cursor_report_final = 'R';  // ESC [ row ; col R

// The bytes of a control sequence after ESC [: parameters and intermediates, then one final.
bool is_sequence_middle(unsigned char c) {
    return c >= 0x20 && c <= 0x3F;
}
bool is_sequence_final(unsigned char c) {
    return c >= 0x40 && c <= 0x7E;
}

// xterm's modifier parameter is 1 + the sum of these.
constexpr int modifier_shift = 1;
constexpr int modifier_alt = 2;
constexpr int modifier_ctrl = 4;

// The scan codes of one key of the cursor block or a function key, plain and with a
// modifier (with several, Alt counts before Ctrl before Shift, as the PC keyboard does).
struct ScanCodes {
    std::uint8_t plain, shift, ctrl, alt;
};

// The order is that of the rows in named_scan_codes, which is indexed by these values. F1 to F5
// must also stay consecutive, because decode_csi reaches them by adding to f1.
enum NamedKey {
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    up,
    down,
    left,
    right,
    home,
    end,
    page_up,
    page_down,
    insert,
    del
};

// One row per NamedKey in its order, columns as in ScanCodes: the first row is F1, with 94 for
// Ctrl-F1. For the cursor block Shift gives the plain code.
constexpr std::array<ScanCodes, 22> named_scan_codes = {{
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},    {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110},   {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
    {72, 72, 141, 152}, {80, 80, 145, 160}, {75, 75, 115, 155},   {77, 77, 116, 157},
    {71, 71, 119, 151}, {79, 79, 117, 159}, {73, 73, 132, 153},   {81, 81, 118, 161},
    {82, 82, 146, 162}, {83, 83, 147, 163},
}};

Key extended(std::uint8_t scan_code) {
    return Key{0, scan_code};
}

Key named(NamedKey key, int modifier_parameter) {
    const ScanCodes& codes = named_scan_codes[key];
    // Parameter 6 is 1 + Shift + Ctrl, so the bits are 5; Ctrl is tested before Shift, and F1
    // gives 94. Parameters 0 and 1 both mean no modifier.
    int bits = modifier_parameter > 1 ? modifier_parameter - 1 : 0;
    if (bits & modifier_alt) return extended(codes.alt);
    if (bits & modifier_ctrl) return extended(codes.ctrl);
    if (bits & modifier_shift) return extended(codes.shift);
    return extended(codes.plain);
}

const Key escape_key{escape, 0};

// Alt with a letter or a digit row key: the scan code of that key.
std::optional<std::uint8_t> alt_scan_code(char c) {
    static constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm",
                                                "1234567890-="};
    static constexpr std::uint8_t first_scan[] = {scan::alt_q, scan::alt_a, scan::alt_z,
                                                  scan::alt_1};
    c = ascii_lower(c);
    for (int r = 0; r < 4; ++r) {
        auto at = rows[r].find(c);
        // The codes of a row are consecutive, so the position is added to the first one: 'o' is at
        // 8 in the top row and gives 16 + 8 = 24.
        if (at != std::string_view::npos) return static_cast<std::uint8_t>(first_scan[r] + at);
    }
    return std::nullopt;
}

// The final letters that the CSI and SS3 forms share; both decoders look them up here.
std::optional<NamedKey> letter_key(char final) {
    switch (final) {
        case 'A':
            return up;
        case 'B':
            return down;
        case 'C':
            return right;
        case 'D':
            return left;
        case 'H':
            return home;
        case 'F':
            return end;
        case 'P':
            return f1;
        case 'Q':
            return f2;
        case 'R':
            return f3;
        case 'S':
            return f4;
        default:
            return std::nullopt;
    }
}

// Terminals differ in the numbers for Home and End, hence two each. The function keys' numbers
// have gaps at 16 and 22.
std::optional<NamedKey> tilde_key(int number) {
    switch (number) {
        case 1:
        case 7:
            return home;
        case 2:
            return insert;
        case 3:
            return del;
        case 4:
        case 8:
            return end;
        case 5:
            return page_up;
        case 6:
            return page_down;
        case 11:
            return f1;
        case 12:
            return f2;
        case 13:
            return f3;
        case 14:
            return f4;
        case 15:
            return f5;
        case 17:
            return f6;
        case 18:
            return f7;
        case 19:
            return f8;
        case 20:
            return f9;
        case 21:
            return f10;
        case 23:
            return f11;
        case 24:
            return f12;
        default:
            return std::nullopt;
    }
}

std::vector<int> parameters_of(std::string_view text) {
    std::vector<int> numbers{0};
    for (char c : text) {
        if (c == ';')
            numbers.push_back(0);
        else if (is_ascii_digit(c))
            numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 9999);
    }
    return numbers;
}

// The key of a whole control sequence ESC [ parameters final.
DecodedKey decode_csi_final(std::string_view parameters, char final, bool cursor_report_due) {
    // ESC, [ and the final byte are not in parameters.
    std::size_t length = parameters.size() + 3;
    auto params = parameters_of(parameters);
    int modifier = params.size() > 1 ? params[1] : 1;
    // ESC [ 1 ; 5 R can be Ctrl-F3 or a report of row 1, column 5, so row 1 is taken as a report
    // only when one is due. A row above 1 fits no key form and is a report either way. The test
    // must precede letter_key, which would read the due report as F3.
    if (final == cursor_report_final && params.size() == 2 && (cursor_report_due || params[0] > 1))
        return {length, std::nullopt, true};
    if (final == 'Z') return {length, extended(scan::shift_tab)};
    if (final == '~') {
        if (auto key = tilde_key(params[0])) return {length, named(*key, modifier)};
        return {length, std::nullopt};
    }
    // Letter keys carry no number or a 1 before the modifier: ESC [ A and ESC [ 1 ; 2 A are Up,
    // while ESC [ 5 A is dropped.
    if (auto key = letter_key(final); key && params[0] <= 1) return {length, named(*key, modifier)};
    return {length, std::nullopt};  // a sequence of no PC key
}

// bytes start with ESC [.
DecodedKey decode_csi(std::string_view bytes, bool complete, bool cursor_report_due) {
    // Only the ESC is used up; the bytes after it are then decoded as keys of their own.
    const DecodedKey esc_alone{1, escape_key};
    // This must come before the general scan, where the second [ would count as a final byte and
    // leave the letter behind as a typed character.
    if (bytes.size() > 2 && bytes[2] == '[') {  // Linux console F1 to F5: ESC [ [ A..E
        if (bytes.size() == 3) return complete ? esc_alone : DecodedKey{};
        char c = bytes[3];
        if (c >= 'A' && c <= 'E') return {4, named(static_cast<NamedKey>(f1 + (c - 'A')), 1)};
        return {4, std::nullopt};
    }
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (is_sequence_middle(c)) continue;
        if (!is_sequence_final(c)) {
            if (i < longest_sequence) return esc_alone;  // not a sequence after all
            return {i, std::nullopt};  // an over-long one, cut short: dropped up to here
        }
        if (i >= longest_sequence) return {i + 1, std::nullopt};  // over-long: dropped whole
        return decode_csi_final(bytes.substr(2, i - 2), static_cast<char>(c), cursor_report_due);
    }
    // Parameters only, and already too many: the bytes are dropped and the last field tells that
    // the sequence still goes on. Tested before complete, so that a long run does not turn into
    // Esc and a string of typed characters.
    if (bytes.size() >= longest_sequence) return {bytes.size(), std::nullopt, false, true};
    if (complete) return esc_alone;
    return {};
}

// bytes start with ESC O.
DecodedKey decode_ss3(std::string_view bytes, bool complete) {
    if (bytes.size() == 2)
        return complete ? DecodedKey{2, extended(*alt_scan_code('o'))} : DecodedKey{};
    char c = bytes[2];
    if (c == 'M') return {3, Key{carriage_return, 0}};  // keypad Enter
    if (auto key = letter_key(c)) return {3, named(*key, 1)};
    return {3, std::nullopt};
}

DecodedKey decode_escape(std::string_view bytes, bool complete, bool cursor_report_due) {
    if (bytes.size() == 1) return complete ? DecodedKey{1, escape_key} : DecodedKey{};
    char next = bytes[1];
    if (next == '[') return decode_csi(bytes, complete, cursor_report_due);
    if (next == 'O') return decode_ss3(bytes, complete);
    if (auto alt = alt_scan_code(next)) return {2, extended(*alt)};
    return {1, escape_key};  // the next byte is a key of its own
}

// A byte above 7Fh: the lead byte of a UTF-8 sequence, waited for until whole, or a key of its
// own when it leads none.
DecodedKey decode_utf8_key(std::string_view bytes, bool complete) {
    auto lead = static_cast<std::uint8_t>(bytes[0]);
    const DecodedKey as_byte{1, Key{lead, 0}};
    std::size_t length = utf8_sequence_length(lead);
    if (length == 0) return as_byte;
    for (std::size_t i = 1; i < length && i < bytes.size(); ++i)
        if (!is_utf8_continuation(static_cast<std::uint8_t>(bytes[i]))) return as_byte;
    if (bytes.size() < length) return complete ? as_byte : DecodedKey{};
    std::size_t end = 0;
    auto c = decode_utf8(bytes.substr(0, length), end);
    if (!c) return as_byte;
    if (auto code = cp437_from_unicode(*c)) return {length, Key{*code, 0}};
    return {length, std::nullopt};  // a character that code page 437 lacks
}
}  // namespace

DecodedKey decode_key(std::string_view bytes, bool complete, bool cursor_report_due) {
    auto first = static_cast<std::uint8_t>(bytes[0]);
    if (first == escape) return decode_escape(bytes, complete, cursor_report_due);
    if (first == 0) return {1, extended(scan::ctrl_2)};
    // What most terminals send for Backspace.
    if (first == delete_character) return {1, Key{backspace, 0}};
    if (is_ascii(first)) return {1, Key{first, 0}};
    return decode_utf8_key(bytes, complete);
}

// The first field is the bytes to drop, the second whether the sequence ended in them. A byte that
// cannot belong to the sequence ends it too but is not counted, so it can still be a key.
SkippedBytes skip_sequence_rest(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (is_sequence_middle(c)) continue;
        if (is_sequence_final(c)) return {i + 1, true};
        return {i, true};
    }
    return {bytes.size(), false};
}

}  // namespace host
