/*
 * Looks up settings through the function a Settings was built with, and words the errors for
 * unusable values. A SettingError carries the raw value; the escaping happens in refusal_line, so
 * text printed by another way keeps its control characters.
 */
#include "host/settings.h"

#include <cstdlib>

#include "host/character_types.h"
#include "host/hex_digits.h"
#include "host/utf8.h"

namespace host {

SettingError unusable_setting(const std::string& name, const std::string& value,
                              const std::string& what) {
    return SettingError(name, "cannot use '" + value + "' (" + what + ")");
}

std::optional<std::string> Settings::value(const std::string& name) const {
    auto found = lookup_(name);
    if (found && found->empty()) return std::nullopt;
    return found;
}

namespace {
constexpr char32_t first_c1_control = 0x80;
constexpr char32_t after_c1_controls = 0xA0;
constexpr char32_t backslash = U'\\';  // begins every escape

bool is_control(char32_t c) {
    return is_ascii_control(c) || (c >= first_c1_control && c < after_c1_controls);
}

void append_escaped(std::string& out, unsigned char byte) {
    if (byte == escape) {
        out += "\\e";
        return;
    }
    out += "\\x";
    out += hex_digits(byte, byte_digits);
}

// The text with every control character and every byte that is no UTF-8 escaped, and every
// backslash doubled.
std::string escaped_controls(std::string_view text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t start = i;
        auto c = decode_utf8(text, i);
        if (c == backslash) {
            shown += "\\\\";
            continue;
        }
        if (c && !is_control(*c)) {
            shown += text.substr(start, i - start);
            continue;
        }
        // A failed decode uses up exactly one byte, so the loop advances and the next byte is
        // decoded afresh.
        if (!c) i = start + 1;
        // Escapes byte by byte: the control U+0085, stored as C2 85, comes out as two escapes.
        for (std::size_t k = start; k < i; ++k)
            append_escaped(shown, static_cast<unsigned char>(text[k]));
    }
    return shown;
}
}  // namespace

std::string refusal_line(std::string_view program, const SettingError& refused) {
    // The newline is added after the escaping, so one inside a value is shown escaped and the
    // refusal stays a single line.
    return escaped_controls(std::string(program) + ": host setting " + refused.what()) + "\n";
}

Settings Settings::environment() {
    return Settings([](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        if (!value) return std::nullopt;
        return std::string(value);
    });
}

}  // namespace host
