#include "host/console/screen_settings.h"

#include <charconv>

#include "host/settings.h"

namespace host {

namespace {
// A whole decimal number that fills the text exactly, within the limits.
std::optional<int> parse_count(std::string_view text, int low, int high) {
    int value = 0;
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (value < low || value > high) return std::nullopt;
    return value;
}

// Splits "AxB" at the separator into two numbers within their limits.
bool parse_pair(const std::string& text, char separator, int low1, int high1, int low2, int high2,
                int& first, int& second) {
    auto at = text.find(separator);
    if (at == std::string::npos) return false;
    auto a = parse_count(std::string_view(text).substr(0, at), low1, high1);
    auto b = parse_count(std::string_view(text).substr(at + 1), low2, high2);
    if (!a || !b) return false;
    first = *a;
    second = *b;
    return true;
}
}  // namespace

bool parse_screen_mode(const std::optional<std::string>& value) {
    if (!value) return false;
    if (*value == "headless") return true;
    throw SettingError("PW_SCREEN", "cannot use '" + *value + "' (only 'headless')");
}

void parse_screen_size(const std::optional<std::string>& value, int& width, int& height) {
    width = default_screen_width;
    height = default_screen_height;
    if (!value) return;
    if (!parse_pair(*value, 'x', min_screen_width, max_screen_side, min_screen_height,
                    max_screen_side, width, height))
        throw SettingError("PW_SCREEN_SIZE",
                           "cannot use '" + *value + "' (COLSxROWS, e.g. 80x25; at least 1x2)");
}

CellPosition parse_screen_cursor(const std::optional<std::string>& value, int width, int height) {
    CellPosition cursor;
    if (!value) return cursor;
    if (!parse_pair(*value, ',', 1, height, 1, width, cursor.row, cursor.column))
        throw SettingError("PW_SCREEN_CURSOR", "cannot use '" + *value + "' (ROW,COL within " +
                                                   std::to_string(height) + " rows and " +
                                                   std::to_string(width) + " columns)");
    return cursor;
}

std::optional<std::string> parse_screen_dump(const std::optional<std::string>& value) {
    if (value && value->empty()) throw SettingError("PW_SCREEN_DUMP", "the path is empty");
    return value;
}

ScreenSettings screen_settings() {
    ScreenSettings s;
    s.headless = parse_screen_mode(setting("PW_SCREEN"));
    parse_screen_size(setting("PW_SCREEN_SIZE"), s.width, s.height);
    s.cursor = parse_screen_cursor(setting("PW_SCREEN_CURSOR"), s.width, s.height);
    s.dump_path = parse_screen_dump(setting("PW_SCREEN_DUMP"));
    return s;
}

}  // namespace host
