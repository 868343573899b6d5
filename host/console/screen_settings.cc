/*
 * Turns the text of the display settings into checked values and stops with a SettingError at the
 * first one it cannot use. screen_settings drives the parsers in a fixed order, since the cursor's
 * limits are the width and height just parsed. The number parsers report failure by an empty or
 * false result; their callers turn that into an error naming the setting. An unset value yields a
 * default, except that the dump path stays absent.
 */
#include "host/console/screen_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "host/character_types.h"
#include "host/setting_file.h"
#include "host/settings.h"
#include "host/system_calls.h"

namespace host {

namespace {
constexpr const char* screen_mode_setting = "PW_SCREEN";
constexpr const char* screen_size_setting = "PW_SCREEN_SIZE";
constexpr const char* screen_cursor_setting = "PW_SCREEN_CURSOR";
// The locale's settings, the first one set counting.
constexpr const char* locale_settings[] = {"LC_ALL", "LC_CTYPE", "LANG"};

// A whole decimal number that fills the text exactly, within the limits.
std::optional<int> parse_count(std::string_view text, int low, int high) {
    int value = 0;
    // The digit test comes first because from_chars would accept a leading minus sign; a number
    // too large for int comes back as a problem below.
    if (text.empty() || !is_all_ascii_digits(text)) return std::nullopt;
    auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (value < low || value > high) return std::nullopt;
    return value;
}

// Splits "AxB" at the separator into two numbers within their limits.
bool parse_pair(const std::string& text, char separator, int low1, int high1, int low2, int high2,
                int& first, int& second) {
    // Splits at the first separator: "80x25x1" leaves "25x1" as the second part, which fails the
    // digit test.
    auto at = text.find(separator);
    if (at == std::string::npos) return false;
    auto a = parse_count(std::string_view(text).substr(0, at), low1, high1);
    auto b = parse_count(std::string_view(text).substr(at + 1), low2, high2);
    if (!a || !b) return false;
    // Assigned after both halves passed, so a failed parse leaves the caller's values alone.
    first = *a;
    second = *b;
    return true;
}

// The dump replaces the file at the end through a new file beside it: the directory must take
// new files, and a file there now must be one the user may write. Nothing is created or cut.
void check_dump_path(const std::string& path) {
    SettingFile file = find_setting_file(screen_dump_setting, path);
    // Making and renaming an entry needs write and search permission on the directory; AT_EACCESS
    // asks for the effective user, as a real open would.
    if (sys::faccessat(file.directory.get(), ".", W_OK | X_OK, AT_EACCESS) != 0)
        throw SettingError(screen_dump_setting,
                           "cannot write '" + path + "': " + std::strerror(errno));
    // Opened for its check alone; without O_TRUNC the old dump keeps its contents.
    open_existing_setting_file(screen_dump_setting, path, file, O_WRONLY);
}
}  // namespace

bool parse_screen_mode(const std::optional<std::string>& value) {
    if (!value) return false;
    if (*value == "headless") return true;
    throw unusable_setting(screen_mode_setting, *value, "only 'headless'");
}

void parse_screen_size(const std::optional<std::string>& value, int& width, int& height) {
    width = default_screen_width;
    height = default_screen_height;
    if (!value) return;
    if (!parse_pair(*value, 'x', min_screen_width, max_screen_side, min_screen_height,
                    max_screen_side, width, height))
        throw unusable_setting(screen_size_setting, *value, "COLSxROWS, e.g. 80x25; at least 1x2");
}

CellPosition parse_screen_cursor(const std::optional<std::string>& value, int width, int height) {
    CellPosition cursor;
    if (!value) return cursor;
    // Row comes before column here, the reverse of the size: on an 80x25 screen the last cell is
    // "25,80", and "80,25" is refused.
    if (!parse_pair(*value, ',', 1, height, 1, width, cursor.row, cursor.column))
        throw unusable_setting(screen_cursor_setting, *value,
                               "ROW,COL within " + std::to_string(height) + " rows and " +
                                   std::to_string(width) + " columns");
    return cursor;
}

std::optional<std::string> parse_screen_dump(const std::optional<std::string>& value) {
    if (value) check_dump_path(*value);
    return value;
}

bool locale_is_utf8(const Settings& settings) {
    for (const char* name : locale_settings) {
        auto value = settings.value(name);
        // Only an unset variable passes the question on: LC_ALL=C with LANG=en_US.UTF-8 gives
        // false.
        if (!value) continue;
        std::string lower;
        for (char c : *value) lower += ascii_lower(c);
        return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
    }
    return false;
}

ScreenSettings screen_settings(const Settings& settings) {
    ScreenSettings s;
    s.headless = parse_screen_mode(settings.value(screen_mode_setting));
    // Must precede the cursor, which is checked against this size.
    parse_screen_size(settings.value(screen_size_setting), s.width, s.height);
    s.cursor = parse_screen_cursor(settings.value(screen_cursor_setting), s.width, s.height);
    s.dump_path = parse_screen_dump(settings.value(screen_dump_setting));
    s.utf8_locale = locale_is_utf8(settings);
    return s;
}

}  // namespace host
